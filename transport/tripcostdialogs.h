#pragma once
#include "core/datagrid.h"
#include "core/query.h"
#include "masterdata/masterwindows.h"
#include "transport/tripcosts.h"

#include <QDialog>
#include <QTableWidgetItem>
#include <QGroupBox>

class QLineEdit;
class QPushButton;
class QTableWidget;

// The cost dialogs of a trip, opened from the cost tabs of the transport window: each saves
// one cost (the batch several) with its ledger row, stays open for the next cost of the same
// trip, and is freed by its tab.

// The group "本趟运输信息": the six read-only trip fields, with 选择 and 重填 on the tabs.
class TripBox : public QGroupBox {
    Q_OBJECT
public:
    // `names`: object names of 物流单号, 货物名称, 发车地址, 到达地址, 运输费, 车牌号.
    explicit TripBox(QWidget* parent, const QStringList& names = {}, bool withButtons = false);
    void setTrip(const TripCosts::Trip& t);
    TripCosts::Trip trip() const;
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
    void setTrip(const TripCosts::Trip& t);
    TripCosts::Trip trip() const { return m_box->trip(); }
    // A cost paid outside a trip (the ETC window): no trip group, the trip stays empty.
    void withoutTrip();

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& t, qint64* iid) override;
    // The cost's save; `saved` receives its number and fleet.
    virtual std::optional<Master::Refusal> saveCost(const Master::Texts& t, TripCosts::Saved* saved) = 0;
    void afterWrite() override;

    TripBox* m_box = nullptr;
    QString m_plateColumn;
};

// 本趟加油管理.
class TFormbtjygl : public TripCostForm {
    Q_OBJECT
public:
    explicit TFormbtjygl(QWidget* owner);

protected:
    std::optional<Master::Refusal> saveCost(const Master::Texts& t, TripCosts::Saved* saved) override;
};

// The amount rules of a fuel form with the fields dj, je, jyl and bz: leaving 金额
// (TripCosts::AfterAmount), leaving 加油量 (AfterLitres), and `computeLitres` (ComputeLitres,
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
    std::optional<Master::Refusal> saveCost(const Master::Texts& t, TripCosts::Saved* saved) override;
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
    std::optional<Master::Refusal> saveCost(const Master::Texts& t, TripCosts::Saved* saved) override;
};

// One other fee, its name from the catalogue.
class TFormbtqtfy : public TripCostForm {
    Q_OBJECT
public:
    explicit TFormbtqtfy(QWidget* owner);
    void reloadNames();

protected:
    std::optional<Master::Refusal> saveCost(const Master::Texts& t, TripCosts::Saved* saved) override;
};

// Several other fees at once: the entries of one category, ticked in this dialog.
class TFormbtqtfypl : public QDialog {
    Q_OBJECT
public:
    explicit TFormbtqtfypl(QWidget* owner);
    void setTrip(const TripCosts::Trip& t) { m_box->setTrip(t); }
    // A click on a category: its entries, none ticked.
    void showCategory(const QString& category);
    void save();
    QTableWidget* entries() const { return m_entries; }

private:
    // A name or amount edited in the grid goes back to its catalogue entry.
    void writeBack(QTableWidgetItem* item);

    TripBox* m_box = nullptr;
    Query m_categories;
    DataGrid* m_categoryGrid = nullptr;
    QTableWidget* m_entries = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_handler = nullptr;
    QString m_category;
};

// 换轮胎管理 (reloads its tab's list after each save through setAfterSave).
class TFormbthlt : public TripCostForm {
    Q_OBJECT
public:
    explicit TFormbthlt(QWidget* owner);

protected:
    std::optional<Master::Refusal> saveCost(const Master::Texts& t, TripCosts::Saved* saved) override;
};

// 本趟维修 and 洗车费用管理.
class TripServiceForm : public TripCostForm {
    Q_OBJECT
public:
    TripServiceForm(TripCosts::Kind kind, QWidget* owner);

protected:
    std::optional<Master::Refusal> saveCost(const Master::Texts& t, TripCosts::Saved* saved) override;

private:
    TripCosts::Kind m_kind;
};
class TFormxzbtwx : public TripServiceForm {
    Q_OBJECT
public:
    explicit TFormxzbtwx(QWidget* owner) : TripServiceForm(TripCosts::Kind::Repair, owner) {}
};
class TFormxzxc : public TripServiceForm {
    Q_OBJECT
public:
    explicit TFormxzxc(QWidget* owner) : TripServiceForm(TripCosts::Kind::Wash, owner) {}
};

// The edit of one cost line: filled from the tab's current row, written by the line's rule,
// closed with Accepted.
class CostLineEdit : public MasterForm {
    Q_OBJECT
public:
    CostLineEdit(const FormSpec& decl, TripCosts::Kind kind, QWidget* owner);

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& t, qint64* iid) override;

private:
    TripCosts::Kind m_kind;
};
class Tformxgyh : public CostLineEdit {
    Q_OBJECT
public:
    explicit Tformxgyh(QWidget* owner);
};
class TFormxghlt : public CostLineEdit {
    Q_OBJECT
public:
    explicit TFormxghlt(QWidget* owner);
};
class TFormxgbtwx : public CostLineEdit {
    Q_OBJECT
public:
    explicit TFormxgbtwx(QWidget* owner);
};
class TFormxgbtxc : public CostLineEdit {
    Q_OBJECT
public:
    explicit TFormxgbtxc(QWidget* owner);
};

// 费用名称设置: a catalogue entry; the same category and name replace the old entry (then
// "修改成功！" closes it), a new pair is added ("新增成功！", stays open).
class TFormxzfymc : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxzfymc(QWidget* owner);
    void reset();

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& t, qint64* iid) override;
    void afterWrite() override;

private:
    TripCosts::FeeNameSaved m_how = TripCosts::FeeNameSaved::Added;
};

// 费用名称设置, the list of the catalogue.
class TFormfymcgl : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormfymcgl(QWidget* parent = nullptr);
    // Every fee name by name (what the list shows after the editor).
    void loadAllFeeNames();

protected:
    QDialog* createAddForm() override;
    QDialog* createEditForm() override;
    // Deletes the fee name and runs 查询 again.
    bool deleteCurrent() override;
    void showEvent(QShowEvent* e) override;
};
