#pragma once
#include "masterdata/masterwindows.h"

// Partner units and their types.

// 往来单位信息查询. The grid is edited in place: the cells typed in a row are written when the
// cursor leaves the row, with the checks of the edit form (and a name another unit has is
// refused); a refused row shows what is stored again.
class TFormwlcx : public MasterListWindow {
public:
    explicit TFormwlcx(QWidget* parent = nullptr);

protected:
    bool writeCells(int row, const QHash<QString, QString>& changed);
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
    void onSave();
    void onDelete();
    Query& list() { return m_q; }

private:
    void reload();
    Query m_q;
    QLineEdit* m_edit;
    DataGrid* m_grid;
};
