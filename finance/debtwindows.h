#pragma once
#include "finance/debts.h"
#include "masterdata/masterwindows.h"

class QLineEdit;
class QPushButton;

// 欠款登记: registers debts one after another (the phone stays for the next), or edits a
// debt without repayments.
class TFormqkdj : public MasterForm {
    Q_OBJECT
public:
    explicit TFormqkdj(QWidget* owner = nullptr, bool edit = false);

    // Fills the dialog from the current debt of a list.
    void fillFrom(const Query& debt);

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;
};

// 还款管理: one repayment of one debt.
class TFormxzhk : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxzhk(QWidget* owner = nullptr);

    // Shows the debt repaid (number, name, phone, ID card, memo, amount and what its
    // repayments make so far) and takes a new number.
    void showDebt(const Query& debt);

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;
    void afterWrite() override;
    void afterAlreadySaved() override;
};

// 欠款还款管理: the debts above, the repayments of the selected debt below.
class TFormkhqkcx : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormkhqkcx(QWidget* parent = nullptr);

    void onAddRepayment();
    void onDeleteRepayment();
    void onExportRepayments();

protected:
    QDialog* createEditForm() override;
    QString deleteQuestion() const override;
    bool deleteCurrent() override;
    void afterEdit() override;

private:
    void locateSelectedDebt();
};

// 欠款统计: what each customer (name and phone) still owes over a date range.
class TFormqktj : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormqktj(QWidget* parent = nullptr);
};
