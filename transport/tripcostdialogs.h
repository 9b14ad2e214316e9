#pragma once
#include "core/ui/datagrid.h"
#include "core/query.h"
#include "costs/costdialogs.h"
#include "masterdata/masterwindows.h"
#include "transport/tripcosts.h"

#include <QDialog>
#include <QTableWidgetItem>

class QLineEdit;
class QPushButton;
class QTableWidget;

// The cost dialogs of a trip, opened from the cost tabs of the transport window: each saves
// one cost (the batch several) with its ledger row, stays open for the next cost of the same
// trip, and is freed by its tab. The toll dialogs, the trip group and the cost form they are
// built on are the costs library's (costs/costdialogs.h); the running-cost windows open them too.

// 本趟加油管理.
class TFormbtjygl : public TripCostForm {
    Q_OBJECT
public:
    explicit TFormbtjygl(QWidget* owner);

protected:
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
