#pragma once
#include "core/query.h"
#include "core/ui/readstatus.h"
#include "finance/cashbook.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// 新增收入 / 新增支出: one receipt or payment after another. The opener creates the dialog,
// clicks its hidden `ini` (prepare: new number, empty fields, today, the settlement methods
// with "现金") and shows it modally; each 保存 writes the row, runs the opener's reload and
// prepares the dialog for the next entry. 返回 is the only way out.
class CashEntryDialog : public QDialog {
    Q_OBJECT
public:
    CashEntryDialog(Cashbook::Kind kind, QWidget* owner);

    // What a save runs after writing (the opener's list reload).
    void setAfterSave(std::function<void()> f) { m_afterSave = std::move(f); }

    void prepare();
    void onSave();
    void onDeleteMethod();
    void onPickMemo();
    void onPickPartner();
    void onPickDate();

    QLineEdit* Edit1;        // 摘要
    QLineEdit* Edit2;        // 金额
    QComboBox* ComboBox5;    // 结算方式
    QLineEdit* Edit3;        // 日期
    QLineEdit* Edit6;        // 手工单据号
    QLineEdit* Edit4;        // 客户名称 / 对方名称
    QLineEdit* Edit7;        // 联系电话
    QLineEdit* edjh;         // the number (hidden)
    QPushButton* ini;        // prepare (hidden)

private:
    void reloadMethods();

    Cashbook::Kind m_kind;
    std::function<void()> m_afterSave;
};

class TFormxzsr : public CashEntryDialog {
    Q_OBJECT
public:
    explicit TFormxzsr(QWidget* owner) : CashEntryDialog(Cashbook::Kind::Receipt, owner) {}
};

class TFormxzzc : public CashEntryDialog {
    Q_OBJECT
public:
    explicit TFormxzzc(QWidget* owner) : CashEntryDialog(Cashbook::Kind::Payment, owner) {}
};

// Looks a partner unit up by the name field's text (name or quick code, anywhere): one match
// is taken, several are offered in the lookup. The name (and the phone) take the unit's.
bool PickPartnerUnit(QLineEdit* name, QLineEdit* phone, QWidget* owner);

// Creates the dialog of `kind` owned by `owner`, prepares it, shows it modally with
// `afterSave` as the reload of each save, and frees it.
void RunCashEntryDialog(Cashbook::Kind kind, QWidget* owner, std::function<void()> afterSave);

// 财务收支管理: the receipts tab (收入管理) and the payments tab (支出管理), each with its filters
// and list, and one status bar with the receipts total, the payments total and the balance,
// computed from the filters of the tab that queried last.
class TFormcwszgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormcwszgl(QWidget* parent = nullptr);

    struct Tab {
        Cashbook::Kind kind;
        QLineEdit* name = nullptr;
        QRadioButton* month = nullptr;
        QRadioButton* year = nullptr;
        QLineEdit* from = nullptr;
        QLineEdit* to = nullptr;
        QPushButton* search = nullptr;
        QPushButton* add = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* exportXls = nullptr;
        QPushButton* close = nullptr;
        DataGrid* grid = nullptr;
        Query list{kMainDb};
        ReadStatus read;   // the list and the totals of the status bar
    };
    Tab& tab(Cashbook::Kind kind) { return kind == Cashbook::Kind::Receipt ? m_receipts : m_payments; }
    QTabWidget* pages() const { return PageControl1; }

    void onSearch(Tab& t);
    void onAdd(Tab& t);
    void onDelete(Tab& t);
    void onExport(Tab& t);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildTab(Tab& t);
    void setRange(Tab& t, bool wholeYear);
    void onTabChanged(int index);

    Tab m_receipts{Cashbook::Kind::Receipt};
    Tab m_payments{Cashbook::Kind::Payment};
    QTabWidget* PageControl1;
    QLabel* m_receiptsTotal;
    QLabel* m_paymentsTotal;
    QLabel* m_balance;
    bool m_shown = false;
};
