#pragma once
#include "core/query.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Rules of the master-data windows, without widgets: how a list builds its search, how a
// record form checks, inserts, updates and deletes its row. A window describes itself with
// these specs; the widgets in masterwindows.h only carry texts to and from them.
namespace Master {

// How a search box's text becomes a parameter.
enum class Match {
    Prefix,    // text + "%"
    Contains,  // "%" + text + "%"
    Exact,     // the text itself
};

// The typed text as a parameter: for Prefix and Contains its `%` and `_` match themselves.
QString Pattern(const QString& text, Match match);

// One condition of a list search, appended when its box is not empty (or always).
struct SearchPiece {
    int box = 0;               // index into the box texts (0 for Edit1, 1 for Edit2, ...)
    QString condition;         // for example " and (pyzjh like :t0 or ygxm like :t1)"
    QStringList params;        // each bound with the box's text under `match`
    Match match = Match::Prefix;
    bool always = false;       // also when the box is empty (its pattern then matches all)
};

// A list search: head, conditions, then the tail (usually " order by iid ").
struct SearchSpec {
    QString head;
    QList<SearchPiece> pieces;
    QString tail;
    // Further conditions a window adds after the pieces (fleet scope, date ranges).
    std::function<void(Query&, const QStringList& boxes)> extra;

    bool isEmpty() const { return head.isEmpty(); }
};

// Replaces q's statement with the search over the box texts (q is left unopened).
void BuildSearch(Query& q, const SearchSpec& desc, const QStringList& boxes);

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

// The row a form writes.
struct RecordSpec {
    QString table;
    QList<Column> columns;            // insert and update columns, in statement order
    QList<Check> checks;
    QStringList duplicateColumns;     // rows equal in all of these are refused; empty: no check
    QString duplicateMessage;
    QString duplicateFocus;           // the field focused after the duplicate message
    bool checkDuplicateOnUpdate = false;  // the count runs on insert only unless set
};

using Texts = QHash<QString, QString>;  // field texts by column name (compared without case)

// Reads a date text as the program's forms write it: yyyy-MM-dd, optionally with H:mm:ss.
bool ParseDateTimeText(const QString& text, QDateTime* out = nullptr);

// The value bound for a column's text; throws InputError for a number or date that does
// not read.
QVariant BindValue(const Column& column, const QString& text);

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

// Checks, counts duplicates and inserts in one transaction; writers of the same table take
// their turn for the count and the insert, so two workstations cannot both add one name.
// A unique-key violation is refused with the duplicate message like the count.
std::optional<Refusal> InsertRecord(const RecordSpec& desc, const Texts& texts, qint64* newIid = nullptr);

// Checks and updates the row `iid`. A unique-key violation is refused with the duplicate
// message.
std::optional<Refusal> UpdateRecord(const RecordSpec& desc, const Texts& texts, qint64 iid);

// Deletes the one row the user chose.
int DeleteRow(const QString& table, qint64 iid);

// "您确定要删除" + name + "记录吗？"
QString DeleteQuestion(const QString& name);

}  // namespace Master
