#pragma once
#include "core/query.h"
#include "core/duerows.h"
#include "core/numbering.h"
#include "core/search.h"
#include "core/tablewrite.h"
#include "core/textlimits.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Rules of the list and record windows, without widgets: how a list builds its search, how a
// record form checks, inserts, updates and deletes its row. A window describes itself with
// these specs; the widgets of the window kit (masterwindows.h) only carry texts to and from
// them. Names no table of a subsystem: the fleet of a record's vehicle comes from the
// subsystem that keeps the vehicles (setPlateFleet).
namespace Master {

// The list searches are the shared ones of core/search.h.
using Search::Match;
using Search::Pattern;
using SearchPiece = Search::Piece;
using SearchSpec = Search::Plan;

// Replaces q's statement with the search over the box texts (q is left unopened).
inline void BuildSearch(Query& q, const SearchSpec& desc, const QStringList& boxes) { Search::Build(q, desc, boxes); }

// How a field's text is bound.
enum class Kind {
    Text,      // the text as typed
    Number,    // a floating-point number; an empty text binds 0
    DateTime,  // a date (yyyy-MM-dd, optionally followed by H:mm:ss); an empty text binds null
};

struct Column {
    Column(QString n, Kind k = Kind::Text, QString l = {}) : name(std::move(n)), kind(k), label(std::move(l)) {}
    QString name;
    Kind kind = Kind::Text;
    QString label;   // the field's name in messages (the form fills it from its labels)
};

// A check of a form's save, in the order the form runs them.
struct Check {
    enum Type {
        Required,   // the text must not be empty
        DateTime,   // an empty text passes; any other must read as a date (and time)
        Number,     // an empty text passes; any other must read as a number ("1.2.3", "-" fail)
        NotEqual,   // the text must not be `value` (e.g. the fleet that stands for all)
    };
    Type type = Required;
    QString column;
    QString message;
    bool focus = true;  // the field takes the focus after the message
    QString value{};    // NotEqual: the refused text
};

struct Refusal {
    QString message;
    QString column;     // the field to focus, empty for none
};

using Values = QHash<QString, QVariant>;  // bound values by lower-case column name

// What a save wrote, handed to the record's further writes (inside its transaction).
struct Saved {
    qint64 iid = 0;        // the record's row
    QString djh;           // its number (numbered records)
    QString fleet;         // the fleet taken from the vehicle (CurrentFleet)
    Values values;         // every bound value: columns, computed values, fleet, djh
    bool isEdit = false;

    QVariant value(const QString& column) const { return values.value(column.toLower()); }
    QString text(const QString& column) const { return value(column).toString(); }
};

// The expense ledger row of a record (cl_xhmxb, core/ledger.h), from its columns.
struct LedgerSpec {
    QString fylb;                  // the category, a fixed word ("规费费用")
    QString amount;                // column of the amount (Je)
    QString date;                  // column of the date (Fsrq)
    QString handler;               // column of the handler (Jsrxm); empty: none
    QString srbz = QStringLiteral("支出");
    bool riidIsRecord = false;     // riid = the record's iid (otherwise 0)
    bool categoryOnEdit = false;   // an edit finds the row by number and category, not number alone
    std::function<bool(const Saved&)> when;   // written only when true (always when unset)
};

// The due row of a record (core/duerows.h): the table, and each due-row column with the
// record column it copies. The key is the record's number.
struct DueSpec {
    const DueRows::Table* table = nullptr;
    QString due;                                 // record column of the due date
    QList<QPair<QString, QString>> columns;      // due-row column <- record column
    std::function<bool(const Saved&)> when;      // written only when true (always when unset)
    // Edits: false rewrites the existing due row only; true also adds it when it is missing
    // and removes it when `when` fails (a due date added or cleared by the edit).
    bool followEdits = false;
};

// The row a form writes.
struct RecordSpec {
    QString table;
    QList<Column> columns;            // insert and update columns, in statement order
    QList<Check> checks;
    QStringList duplicateColumns;     // rows equal in all of these are refused; empty: no check
    QString duplicateMessage;
    QString duplicateFocus;           // the field focused after the duplicate message
    bool checkDuplicateOnUpdate = false;  // the count runs on insert only unless set

    // ---- business records (numbered, in the vehicle's fleet, with ledger and due rows)
    // Numbered kinds: column djh holds the number the form showed (text "djh"); an insert
    // takes the next free number when another workstation took it (SaveWithDocumentNo).
    std::optional<DocKind> numbered;
    // The fleet of the vehicle with this plate column goes into fleetColumn and CurrentFleet
    // (empty when the plate is not in the vehicle archive).
    QString plateColumn;
    QString fleetColumn = QStringLiteral("sscd");
    // Values not on the form, computed at the save ({"czy", [] { return SessionUserCode; }}).
    QList<QPair<QString, std::function<QVariant()>>> computed;
    std::optional<LedgerSpec> ledger;
    std::optional<DueSpec> due;
    // Further writes of the save, in its transaction (balances: relative updates).
    std::function<void(const Saved&)> alsoWrite;
};

using Texts = QHash<QString, QString>;  // field texts by column name (compared without case)

// Reads a date text as the program's forms write it: yyyy-MM-dd, optionally with H:mm:ss.
bool ParseDateTimeText(const QString& text, QDateTime* out = nullptr);

// The value bound for a column's text; throws InputError for a number or date that does
// not read.
QVariant BindValue(const Column& column, const QString& text);

// What BindValue says of a text that does not read, for a save that names its fields in its
// own words: a format with %1 the column's label and %2 the text. `dateOnly`: a date column
// takes a day (yyyy-MM-dd, never empty), bound as a QDate.
struct BindWords {
    QString number;
    QString date;
    bool dateOnly = false;
};
QVariant BindValue(const Column& column, const QString& text, const BindWords& words);

QString TextOf(const Texts& texts, const QString& column);

// Whether a number text reads (an empty text reads as 0).
bool ParseNumberText(const QString& text, double* out = nullptr);

// The first failing check, or none.
std::optional<Refusal> RunChecks(const QList<Check>& checks, const Texts& texts);

// Whether another row (not `exceptIid`) equals the texts in all duplicate columns.
bool HasDuplicate(const RecordSpec& desc, const Texts& texts, qint64 exceptIid = 0);

// Names and codes (the columns of the required and duplicate checks) are saved without
// leading and trailing blanks, and compared so.
Texts TrimmedKeys(const RecordSpec& desc, const Texts& texts);

// The first text longer than its column takes, refused with the field's name.
std::optional<Refusal> CheckLengths(const RecordSpec& desc, const Texts& texts);
// The first text longer than its column of `table` takes, as a refusal focusing that column.
std::optional<Refusal> CheckTextLengths(const QString& table, const QList<FieldText>& fields,
                                        const QString& connection = kMainDb);

// What a save refuses before it writes: the checks in order, then the lengths, over the
// texts with their names and codes trimmed.
std::optional<Refusal> CheckRecord(const RecordSpec& desc, const Texts& texts);

// Checks, counts duplicates and inserts; writers of the same table take their turn for the
// count and the insert, so two workstations cannot both add one name. A unique-key
// violation is refused with the duplicate message like the count.
// Every write of the save (record, ledger row, due row, alsoWrite) runs in one transaction:
// on any error nothing of it stays. `number` receives the number saved (numbered kinds).
std::optional<Refusal> InsertRecord(const RecordSpec& desc, const Texts& texts, qint64* newIid = nullptr,
                                    QString* number = nullptr);

// Checks and updates the row `iid` with its ledger and due rows, in one transaction. A
// unique-key violation is refused with the duplicate message; a row that is gone (deleted
// at another workstation) ends the save with "该记录已被删除，无法修改！".
std::optional<Refusal> UpdateRecord(const RecordSpec& desc, const Texts& texts, qint64 iid, QString* number = nullptr);

// The fleet of the vehicle with a plate, empty when the plate is unknown: what a save takes
// for RecordSpec::plateColumn. Set at start-up by the subsystem that keeps the vehicles;
// unset, every plate has no fleet.
using PlateFleet = std::function<QString(const QString& plate)>;
void setPlateFleet(PlateFleet fleetOf);

// One statement of a list's delete order: delete from `table` where each key column equals
// the field of the list's current row (a document number as text, a row id as an integer)
// and each fixed column its value. A tolerant step's database error is swallowed (its
// rows stay; the other steps go on).
struct DeleteStep {
    QString table;
    QList<QPair<QString, QString>> keys;   // table column <- field of the current row
    ColumnValues fixed;                    // further conditions: {"Fylb", "年检费用"}
    bool tolerant = false;
    std::function<void(const Values& row)> run;  // a step of its own instead of the delete

    DeleteStep& where(const QString& column, const QVariant& value) {
        fixed.append({column, value});
        return *this;
    }
    DeleteStep& tolerate() {
        tolerant = true;
        return *this;
    }
};
// delete from table where column = the row's field (`rowField`, default the same name).
DeleteStep DeleteBy(const QString& table, const QString& column, const QString& rowField = {});
// A step that runs code (e.g. giving a vehicle back its state before its leave row goes).
DeleteStep DeleteRun(std::function<void(const Values& row)> run);

// Runs the steps in order in one transaction, keys read from the row's fields (by
// lower-case name): a failing step (not tolerant) leaves every row as it was.
void RunDeleteOrder(const QList<DeleteStep>& steps, const Values& row);
// The same with the fields of q's current row.
void RunDeleteOrder(const QList<DeleteStep>& steps, const Query& row);

// Deletes the one row the user chose.
int DeleteRow(const QString& table, qint64 iid);

// "您确定要删除" + name + "记录吗？"
QString DeleteQuestion(const QString& name);

}  // namespace Master

namespace Tables {

using Master::RecordSpec;
using Master::SearchSpec;

// Whose rows a list of a table shows.
enum class FleetScope {
    Session,        // the operator's fleet unless he manages every fleet: the default, for a
                    // table whose rows carry the fleet column sscd
    Box,            // the same for the whole-table loads; a record table's 查询 takes the
                    // fleet box (box 3), the operator's own fleet still applying
    NoFleetScope,   // every row, whatever the operator's fleet: a table whose rows belong to
                    // no fleet (a list says so by name)
};

// What a list window does with its table: the list's first load and search, the rows its
// add and edit forms write.
struct TableDef {
    QString table;
    // Whose rows the whole-table loads (`load`, `reload`, `editReload`) show: the kit adds the
    // operator's fleet to them (OpenWholeTable) unless the list says NoFleetScope. A table
    // without a fleet column must say it; one with it is scoped unless it says otherwise.
    FleetScope fleet = FleetScope::Session;
    // The list's first load and its reload after an add (empty: the search); AllRows.
    SearchSpec load;
    SearchSpec search;     // the list's 查询 (empty for lists without one)
    RecordSpec add;        // the add form's row
    RecordSpec edit;       // the edit form's row (by iid)
    QString nameColumn;    // named in the delete question
    // Record tables: the statement the dialogs reload the list with after a save (and the
    // whole-table first load); wins over `load`.
    SearchSpec reload;
    // The edit dialog's reload where it differs from `reload` (empty: the same).
    SearchSpec editReload;
};

// Every row of `table` in `order` ("select * from <table> where 1=1 order by <order>"), a
// whole-table load: the fleet condition goes after the head, where OpenWholeTable puts it.
SearchSpec AllRows(const QString& table, const QString& order = QStringLiteral("iid"));

// Opens the whole-table load `rows` of the list over `t` (its load, reload or editReload)
// under the fleet scope the list declares (TableDef::fleet).
void OpenWholeTable(Query& q, const TableDef& t, const SearchSpec& rows);

// Where a fleet box takes its fleets from (the subsystem that keeps the fleets answers).
enum class FleetSource {
    FleetTable,      // the fleet table in its order
    VehicleFleets,   // the fleets that have vehicles
};

}  // namespace Tables
