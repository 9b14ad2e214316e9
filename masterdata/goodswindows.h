#pragma once
#include "masterdata/masterwindows.h"

class QComboBox;

// Goods types and products.

// 货物类型管理: saving a name replaces the goods type of that name.
class TFormhwmcgl : public QDialog {
public:
    explicit TFormhwmcgl(QWidget* parent = nullptr);
    ~TFormhwmcgl() override;
    void onSave();
    void onDelete();
    void onAll();
    Query& list() { return m_q; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fillUnits();
    void reload();
    Query m_q;
    QLineEdit* m_name;
    QComboBox* m_unit;
    DataGrid* m_grid;
};

// 货品信息管理
class TFormspxxcx : public MasterListWindow {
public:
    explicit TFormspxxcx(QWidget* parent = nullptr);

protected:
    QDialog* createAddForm() override;
    QDialog* createEditForm() override;
    bool deleteCurrent() override;
    void afterEdit() override {}
};

// 新增货品
class Tformxzspxx : public MasterForm {
public:
    explicit Tformxzspxx(QWidget* parent = nullptr);

protected:
    Master::Texts collect() const override;
    void refuse(const Master::Refusal& r) override;
    void afterWrite() override;
};

// 修改货品: 确定 writes the product, 取消 leaves it.
class TFormxgspxx : public MasterForm {
public:
    explicit TFormxgspxx(QWidget* parent = nullptr);

protected:
    Master::Texts collect() const override;
};
