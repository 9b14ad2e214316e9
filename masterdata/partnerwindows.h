#pragma once
#include "masterdata/masterwindows.h"

// Partner units and their types.

// 往来单位信息查询. The grid is read-only: units change through the edit form, whose checks
// then always apply.
class TFormwlcx : public MasterListWindow {
public:
    explicit TFormwlcx(QWidget* parent = nullptr);

protected:
    QDialog* createAddForm() override;
    QDialog* createEditForm() override;
};

class TFormxzwldw : public MasterForm {   // 新增往来单位
public:
    explicit TFormxzwldw(QWidget* parent = nullptr);
    void onTypeSettings();   // 类型管理
};

class TFormxgwldw : public MasterForm {   // 往来单位修改
public:
    explicit TFormxgwldw(QWidget* parent = nullptr);
};

// 单位类型设置
class TFormwlgl : public QDialog {
public:
    explicit TFormwlgl(QWidget* parent = nullptr);
    ~TFormwlgl() override;
    void onSave();
    void onDelete();
    Query& list() { return m_q; }

private:
    void reload();
    Query m_q;
    QLineEdit* m_edit;
    DataGrid* m_grid;
};
