#pragma once
#include "core/ui/datagrid.h"
#include "core/numbering.h"
#include "core/query.h"
#include "costs/costlines.h"
#include "masterdata/masterwindows.h"

#include <QDialog>
#include <QGroupBox>

class QLineEdit;
class QPushButton;

// The cost dialogs both the transport window (a trip's cost tabs) and the running-cost windows
// (fuel records, the ETC window) open: each saves one cost with its ledger row and stays open
// for the next cost; the trip group shows the trip a cost is paid for, or is hidden for a cost
// paid outside a trip.

// The pieces a cost dialog's declaration is made of.
namespace CostForms {
// 经手人, an employee lookup.
FieldSpec handlerField(const QString& objectName);
FieldSpec readOnly(FieldSpec f);
// The vehicle of the toll and fee dialogs: looked up among the vehicles the operator sees, not typed.
FieldSpec scopedVehicle(const QString& label, const QString& objectName);
// A numbered cost form on `table` (today's date in drq), with `message` after each save.
FormSpec costSpec(const QString& caption, DocKind numbers, const QString& table, QList<FieldSpec> fields,
                  const QString& message, const QString& saveCaption = QStringLiteral("确定"));
}  // namespace CostForms

// The group "本趟运输信息": the six read-only trip fields, with 选择 and 重填 on the tabs.
class TripBox : public QGroupBox {
    Q_OBJECT
public:
    // `names`: object names of 物流单号, 货物名称, 发车地址, 到达地址, 运输费, 车牌号.
    explicit TripBox(QWidget* parent, const QStringList& names = {}, bool withButtons = false);
    void setTrip(const Costs::Trip& t);
    Costs::Trip trip() const;
    void clear() { setTrip({}); }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* clearButton() const { return m_clear; }

private:
    QList<QLineEdit*> m_edits;
    QPushButton* m_choose = nullptr;
    QPushButton* m_clear = nullptr;
};

// A cost dialog: a record form with the trip group on top, whose save is the cost's rule.
class TripCostForm : public MasterForm {
    Q_OBJECT
public:
    TripCostForm(const FormSpec& decl, const QString& plateColumn, QWidget* owner);
    // Copies the trip (and its plate into the dialog's plate field, which keeps it).
    void setTrip(const Costs::Trip& t);
    Costs::Trip trip() const { return m_box->trip(); }
    // A cost paid outside a trip (the ETC window): no trip group, the trip stays empty.
    void withoutTrip();

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& t, qint64* iid) override;
    // The cost's save; `saved` receives its number and fleet.
    virtual std::optional<Master::Refusal> saveCost(const Master::Texts& t, Costs::Saved* saved) = 0;
    void afterWrite() override;

    TripBox* m_box = nullptr;
    QString m_plateColumn;
};

// The amount rules of a fuel form with the fields dj, je, jyl and bz: leaving 金额
// (Costs::AfterAmount), leaving 加油量 after the clerk changed it (AfterLitres), and
// `computeLitres` (ComputeLitres,
// then the focus to 备注: always, or with `focusOnlyWithPrice` only when 金额 and 单价 were given).
void InstallFuelAmountRules(MasterForm* form, QPushButton* computeLitres, bool focusOnlyWithPrice = false);

// ETC消费管理: a toll paid from an ETC card found by its number or plate.
class TFormbtetcxh : public TripCostForm {
    Q_OBJECT
public:
    explicit TFormbtetcxh(QWidget* owner);
    // The ">>>" beside ETC编号.
    void searchCard();

protected:
    std::optional<Master::Refusal> saveCost(const Master::Texts& t, Costs::Saved* saved) override;
    void refuse(const Master::Refusal& r) override;

private:
    bool m_allowNegative = false;
};

// The ETC-card lookup: number prefix or plate anywhere.
class TFormdcetc : public QDialog {
    Q_OBJECT
public:
    TFormdcetc(Query& q, QWidget* owner);
    void onSearch();
    DataGrid* grid() const { return m_grid; }

private:
    Query& m_q;
    DataGrid* m_grid = nullptr;
    QLineEdit* m_edit = nullptr;
};
// Loads q with the cards whose number begins with or whose plate holds the text.
void LoadEtcCards(Query& q, const QString& text);
// The card pick of the toll and top-up dialogs: the cards of `form`'s ETC编号 text in
// TFormdcetc ("没有查询到您需要的记录！" when none). On 确定 the card's etcbh and cphm go into
// the form's fields of those columns, its balance into `balanceColumn` and its own number
// into `cardColumn`; returns whether a card was taken.
bool PickEtcCard(MasterForm& form, const QString& balanceColumn, const QString& cardColumn);

// The cash toll (caption "Formbtgsxj").
class TFormbtgsxj : public TripCostForm {
    Q_OBJECT
public:
    explicit TFormbtgsxj(QWidget* owner);

protected:
    // `names`: the control names of 车牌号码, 本次消费金额, 备注, 消费日期, 经手人.
    TFormbtgsxj(QWidget* owner, const QString& caption, const QStringList& names);
    std::optional<Master::Refusal> saveCost(const Master::Texts& t, Costs::Saved* saved) override;
};
