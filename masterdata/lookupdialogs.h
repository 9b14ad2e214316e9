#pragma once
#include "core/ui/datagrid.h"
#include "core/ui/lookups.h"
#include "core/query.h"
#include "masterdata/lookuprules.h"

#include <QDialog>
#include <QVariantHash>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The lookup dialogs through which forms pick master records. The caller loads the query,
// shows the dialog modally and, when the answer is 选择 (Accepted), reads the fields of the
// query's current row.

namespace Lookups {
// Makes the add form that a lookup's 新增 opens (a child of the dialog).
using AddFormFactory = std::function<QDialog*(QWidget* parent)>;
}  // namespace Lookups

struct LookupSpec {
    Lookups::Kind kind = Lookups::Kind::CodeName;
    QString caption = QStringLiteral("信息查询");
    QString searchLabel;             // empty: no search box and no 查询
    QList<GridColumn> columns;
    QString pickCaption = QStringLiteral("选择");
    QString backCaption = QStringLiteral("返回");
    QString searchButtonName = QStringLiteral("spSkinButton1");
    bool typeCombo = false;          // the partner-unit type filter
    bool guarded = true;             // shortcuts act only on a non-empty list
    bool enterPicks = false;         // Enter on the grid acts as 选择
    bool focusGrid = false;          // the grid takes the focus on show
    bool closeBox = false;           // keeps the title bar's close box
    bool wheelMovesRow = false;
    bool addButton = false;          // 新增 (BitBtn3)
    bool addButtonHidden = false;    // ... present but not shown
    Lookups::AddFormFactory addForm; // the form of 新增; empty: the one set for the kind
    bool doubleClickPicks = true;    // a double click on the grid acts as 选择
    bool rowNumbers = false;         // serial numbers before the rows
    QString gridName = QStringLiteral("DBGrid1");
    QString emptySearchMessage;      // shown when 查询 finds nothing
};

class LookupDialog : public QDialog {
    Q_OBJECT
public:
    LookupDialog(const LookupSpec& desc, Query& q, QWidget* owner);

    Query& query() { return m_q; }
    DataGrid* grid() const { return m_grid; }
    const LookupSpec& desc() const { return m_spec; }

    void onSearch();
    void onAdd();
    // A grid double click or Enter: acts as 选择 unless guarded on an empty list.
    void onShortcut();

protected:
    // What the dialog loads after 新增.
    virtual void afterAdd() {}
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void reloadGrid();

    LookupSpec m_spec;
    Query& m_q;
    DataGrid* m_grid = nullptr;
    QLineEdit* m_edit = nullptr;
    QComboBox* m_type = nullptr;
};

// The ten dialogs; each creates itself over the caller's query (object name = class name).
#define JY_LOOKUP_CLASS(Name)                          \
    class Name : public LookupDialog {                 \
    public:                                            \
        Name(Query& q, QWidget* owner);                \
                                                       \
    protected:                                         \
        void afterAdd() override;                      \
        void showEvent(QShowEvent* e) override;        \
    };

JY_LOOKUP_CLASS(TFormdcpub)
JY_LOOKUP_CLASS(TFormdcbm)
JY_LOOKUP_CLASS(TFormdcdwxx)
JY_LOOKUP_CLASS(TFormdcycr)
JY_LOOKUP_CLASS(TFormdcykxx)
JY_LOOKUP_CLASS(TFormdcgbxx)
JY_LOOKUP_CLASS(TFormdcpjxx)
JY_LOOKUP_CLASS(TFormdcsqh)
JY_LOOKUP_CLASS(TFormdchwxx)
JY_LOOKUP_CLASS(TFormdcspxx)
JY_LOOKUP_CLASS(TFormdcclxx)
JY_LOOKUP_CLASS(TFormdcjsyxx)

#undef JY_LOOKUP_CLASS

namespace Lookups {

// The add form of the lookups of `kind`, set by the subsystem that owns the form (at
// start-up); a lookup whose kind has none shows no working 新增.
void setAddForm(Kind kind, AddFormFactory make);
AddFormFactory addForm(Kind kind);

// Creates the dialog of `kind` over q.
LookupDialog* Create(Kind kind, Query& q, QWidget* owner);
// Show and Pick (core/ui/lookups.h) run these dialogs once registered.
void RegisterLookupDialogs();

// The vehicle lookup over the vehicles a caller offers; the picked row.
std::optional<PickedRow> PickVehicle(const VehicleFilter& filter, QWidget* owner);

// The driver lookup of the callers that take several drivers: every driver by name, the
// ticked ones (in the listing's order) as the text of DriverNamesText. Nothing on 返回.
std::optional<QString> PickDriverNames(QWidget* owner);
// One driver gives the bare name; two or more each name followed by "|"; none "".
QString DriverNamesText(const QStringList& names);

// The protocol of the callers that search first.
enum class Found {
    None,       // no row matched (nothing shown)
    One,        // exactly one row matched and was taken without a dialog
    Picked,     // several matched and one was picked in the dialog
    Cancelled,  // several matched and the dialog was left with 返回
};
// A row was taken (alone or in the dialog).
inline bool Chosen(Found f) { return f == Found::One || f == Found::Picked; }
// Partner units by name or quick code (anywhere in them). No match: nothing is shown.
Found SearchFirstPartnerUnit(const QString& text, QWidget* owner, PickedRow* out);
// Vehicles by the plate anywhere in it, within the operator's fleet. No match:
// "没有查询到车辆信息，请重输入车牌号！".
Found SearchFirstVehicle(const QString& plate, QWidget* owner, PickedRow* out);
// Fuel cards by the beginning of the number. No match: "没有查询到您需要的记录!".
Found SearchFirstFuelCard(const QString& text, QWidget* owner, PickedRow* out);
// Products by name, model or quick code; any match opens the dialog. No match:
// `noneMessage` is shown when not empty.
Found SearchFirstProduct(const QString& text, QWidget* owner, PickedRow* out, const QString& noneMessage);

}  // namespace Lookups
