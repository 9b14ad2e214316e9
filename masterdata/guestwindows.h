#pragma once
#include "masterdata/masterwindows.h"

// VIP guests. Edits and deletes address the row by iid.

class TFormgbcx : public MasterListWindow {   // 贵宾信息管理
public:
    explicit TFormgbcx(QWidget* parent = nullptr);

protected:
    QDialog* createAddForm() override;
    QDialog* createEditForm() override;
};

class TFormxzgb : public MasterForm {   // 新增贵宾
public:
    explicit TFormxzgb(QWidget* parent = nullptr);
};

class TFormxggb : public MasterForm {   // 修改贵宾信息
public:
    explicit TFormxggb(QWidget* parent = nullptr);
};
