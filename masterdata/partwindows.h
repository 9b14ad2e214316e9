#pragma once
#include "masterdata/masterwindows.h"

// Parts catalogue. Edits and deletes address the row by iid, so two parts that share a code
// are never changed or deleted together.

class TFormpjcx : public MasterListWindow {   // 配件信息查询
public:
    explicit TFormpjcx(QWidget* parent = nullptr);

protected:
    QDialog* createAddForm() override;
    QDialog* createEditForm() override;
};

class TFormxzpj : public MasterForm {   // 新增配件信息
public:
    explicit TFormxzpj(QWidget* parent = nullptr);

protected:
    Master::Texts collect() const override;
};

class TFormxgpj : public MasterForm {   // 修改配件
public:
    explicit TFormxgpj(QWidget* parent = nullptr);

protected:
    Master::Texts collect() const override;
};
