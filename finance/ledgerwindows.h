#pragma once
#include "finance/income.h"
#include "finance/invoices.h"
#include "masterdata/masterwindows.h"

class QLineEdit;
class QComboBox;
class QPushButton;

// 编辑发票: adds invoices one after another, or edits one. Amount, rate and tax recompute
// the tax and the total as they are typed.
class TFormxzfp : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxzfp(QWidget* owner = nullptr, bool edit = false);

    QComboBox* cbfplb;   // 发票类别
    QComboBox* cbfplx;   // 发票类型
    QLineEdit* Edit1;    // 单位名称
    QLineEdit* Edit2;    // 开票日期
    QLineEdit* Edit5;    // 不含税金额
    QLineEdit* Edit6;    // 税率
    QLineEdit* Edit7;    // 税额
    QLineEdit* Edit8;    // 价税合计金额
    QLineEdit* edjh;     // the number (hidden)
    QPushButton* BitBtn3;   // 重填

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;
    void afterWrite() override;

private:
    void recompute();
    bool m_recomputing = false;
    bool m_added = false;
};

// 发票登记管理
class TFormfpgl : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormfpgl(QWidget* parent = nullptr);
};

// 修改收入管理: the income record and its ledger row.
class TFormxgsr : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxgsr(QWidget* owner = nullptr);

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;
    void afterWrite() override;

private:
    Income::Ledger m_ledger = Income::Ledger::Rewritten;
};

// 收入查询: the vehicle income records; 新增 records a receipt.
class TFormsrcx : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormsrcx(QWidget* parent = nullptr);
    void loadAll() override;

protected:
    QDialog* createAddForm() override;
    bool deleteCurrent() override;
};

// 收入统计 and 收入类别统计: the income and the profit per vehicle from the expense ledger,
// with their printed forms.
class VehicleStatsWindow : public MasterListWindow {
    Q_OBJECT
public:
    enum class Kind { Income, Profit };
    VehicleStatsWindow(Kind kind, QWidget* parent);

    QPushButton* printButton() const { return m_print; }
    void onPrint();

protected:
    bool afterSearch() override;

private:
    Kind m_kind;
    QPushButton* m_print;
};

class TFormsrtj : public VehicleStatsWindow {
    Q_OBJECT
public:
    explicit TFormsrtj(QWidget* parent = nullptr) : VehicleStatsWindow(Kind::Income, parent) {}
};

class TFormsrlrtj : public VehicleStatsWindow {
    Q_OBJECT
public:
    explicit TFormsrlrtj(QWidget* parent = nullptr) : VehicleStatsWindow(Kind::Profit, parent) {}
};
