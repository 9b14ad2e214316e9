/*
 * Turns the typed texts of a form into a saved record by the rules of a RecordSpec, and deletes
 * records in ordered steps. A save trims the key fields, runs the checks, converts the texts to
 * values, looks up the fleet, then writes the row and after it the ledger and due rows. Saved
 * carries the values, id, number and fleet from step to step, so each must be filled in before the
 * step that reads it. Failed checks and duplicates come back as a Refusal, text that cannot be
 * converted throws InputError, and other database failures throw DbError.
 */
#include "core/recordrules.h"

#include "core/formats.h"
#include "core/inputerror.h"
#include "core/ledger.h"
#include "core/session.h"
#include "core/textlimits.h"


#include <cmath>

namespace Master {

bool ParseDateTimeText(const QString& text, QDateTime* out) { return Fmt::parseDateTime(text, out); }

namespace {

// The messages in words name the field's label as well as the text; without words the fixed ones
// quote the text alone.
QVariant bindValue(const Column& column, const QString& text, const BindWords* words) {
    switch (column.kind) {
    case Kind::Text: return text;
    case Kind::Number: {
        double v = 0;
        if (!ParseNumberText(text, &v))
            throw InputError{words ? words->number.arg(column.label, text)
                                   : QStringLiteral("“%1”不是有效的数值。").arg(text)};
        // The caption is the column's label, else the one known for its name, else the bare name.
        // Query checks bound numbers again before a write, but there it has just the parameter
        // name to go by.
        const QString label = column.label.isEmpty() ? FieldCaptions::of(column.name) : column.label;
        RequireInRange(v, label.isEmpty() ? column.name : label, column.name);
        return v;
    }
    case Kind::DateTime: {
        if (words && words->dateOnly) {
            QDate d;
            if (!Fmt::parseDate(text.trimmed(), &d)) throw InputError{words->date.arg(column.label, text)};
            return d;
        }
        // Empty text becomes a null value, not an error; a date that must be filled in needs a
        // Required check.
        if (text.trimmed().isEmpty()) return QVariant();
        QDateTime dt;
        if (!ParseDateTimeText(text, &dt))
            throw InputError{words ? words->date.arg(column.label, text)
                                   : QStringLiteral("“%1”不是有效的日期。").arg(text)};
        return dt;
    }
    }
    return text;
}

}  // namespace

QVariant BindValue(const Column& column, const QString& text) { return bindValue(column, text, nullptr); }

QVariant BindValue(const Column& column, const QString& text, const BindWords& words) {
    return bindValue(column, text, &words);
}

bool ParseNumberText(const QString& text, double* out) {
    const QString t = text.trimmed();
    double v = 0;
    bool ok = true;
    if (!t.isEmpty()) v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    if (out) *out = v;
    return true;
}

// The exact name is tried first, then a scan that ignores case. A column the form did not supply
// reads as empty text, so a Required check on it fails.
QString TextOf(const Texts& texts, const QString& column) {
    const auto it = texts.constFind(column);
    if (it != texts.constEnd()) return *it;
    for (auto i = texts.constBegin(); i != texts.constEnd(); ++i)
        if (i.key().compare(column, Qt::CaseInsensitive) == 0) return i.value();
    return {};
}

// Checks run in list order and the first failure ends the run, so the order decides which message
// the user sees. Without focus the Refusal names no column.
std::optional<Refusal> RunChecks(const QList<Check>& checks, const Texts& texts) {
    for (const Check& c : checks) {
        const QString text = TextOf(texts, c.column);
        bool failed = false;
        switch (c.type) {
        case Check::Required: failed = text.trimmed().isEmpty(); break;
        // Empty text passes here and in the Number check.
        case Check::DateTime: failed = !text.trimmed().isEmpty() && !ParseDateTimeText(text); break;
        case Check::Number: failed = !ParseNumberText(text); break;
        case Check::NotEqual: failed = text == c.value; break;
        }
        if (failed) return Refusal{c.message, c.focus ? c.column : QString()};
    }
    return std::nullopt;
}

namespace {

// Every value is converted before the first statement runs, so a bad number or date writes
// nothing.
Values bindValues(const RecordSpec& desc, const Texts& texts) {
    Values values;
    for (const Column& c : desc.columns) values.insert(c.name.toLower(), BindValue(c, TextOf(texts, c.name)));
    // Computed values are worked out here, once per save; one that shares a form column's name
    // replaces its value.
    for (const auto& c : desc.computed) values.insert(c.first.toLower(), c.second());
    return values;
}

// The record's columns in statement order: the form's, the computed ones, the fleet.
ColumnValues rowValues(const RecordSpec& desc, const Saved& saved) {
    ColumnValues out;
    for (const Column& c : desc.columns) out.append({c.name, saved.value(c.name)});
    for (const auto& c : desc.computed) out.append({c.first, saved.value(c.first)});
    if (!desc.plateColumn.isEmpty()) out.append({desc.fleetColumn, saved.fleet});
    return out;
}

}  // namespace

// The columns count together: a row is a duplicate when every one of them matches. For columns a
// and b the statement gains "and a= :d0" and "and b= :d1"; numbered parameters cannot clash with
// :iid.
bool HasDuplicate(const RecordSpec& desc, const Texts& texts, qint64 exceptIid) {
    if (desc.duplicateColumns.isEmpty()) return false;
    Query q;
    q.sql(QStringLiteral("select count(*) as expr1001 from %1 where 1=1").arg(desc.table));
    for (int i = 0; i < desc.duplicateColumns.size(); ++i) {
        const QString& col = desc.duplicateColumns.at(i);
        q.add(QStringLiteral(" and %1= :d%2").arg(col).arg(i));
        q.bind(QStringLiteral("d%1").arg(i), TextOf(texts, col));
    }
    // An edited record would otherwise find itself; a new one passes 0.
    if (exceptIid > 0) q.add(QStringLiteral(" and iid<> :iid")).bind(QStringLiteral("iid"), exceptIid);
    q.open();
    return q.integer(QStringLiteral("expr1001")) > 0;
}

// Trims the duplicate and required columns and leaves other texts as typed. Saves do this first,
// so the key that is checked, counted and stored is the same: " A1 " and "A1" are one name.
Texts TrimmedKeys(const RecordSpec& desc, const Texts& texts) {
    QStringList keys = desc.duplicateColumns;
    for (const Check& c : desc.checks)
        if (c.type == Check::Required) keys << c.column;
    Texts out = texts;
    for (auto it = out.begin(); it != out.end(); ++it)
        if (keys.contains(it.key(), Qt::CaseInsensitive)) *it = it->trimmed();
    return out;
}

std::optional<Refusal> CheckLengths(const RecordSpec& desc, const Texts& texts) {
    QList<FieldText> fields;
    for (const Column& c : desc.columns)
        if (c.kind == Kind::Text) fields << FieldText{c.name, c.label, TextOf(texts, c.name)};
    return CheckTextLengths(desc.table, fields);
}

std::optional<Refusal> CheckTextLengths(const QString& table, const QList<FieldText>& fields,
                                        const QString& connection) {
    QString column;
    const QString message = TooLongMessage(table, fields, &column, connection);
    // An empty message means that the texts fit.
    if (message.isEmpty()) return std::nullopt;
    return Refusal{message, column};
}

std::optional<Refusal> CheckRecord(const RecordSpec& desc, const Texts& texts) {
    // Trimmed here too, for callers that check without saving; trimming a second time changes
    // nothing.
    const Texts trimmed = TrimmedKeys(desc, texts);
    if (auto r = RunChecks(desc.checks, trimmed)) return r;
    return CheckLengths(desc, trimmed);
}

namespace {

// The checks every save runs before it writes; the values to bind come back in *values
// (every number and date converted before the first statement runs).
std::optional<Refusal> checkAll(const RecordSpec& desc, const Texts& texts, Values* values) {
    // A refusal leaves *values untouched. The conversion after it can still throw InputError, for
    // instance for a number column that has no Number check.
    if (auto r = CheckRecord(desc, texts)) return r;
    *values = bindValues(desc, texts);
    return std::nullopt;
}

PlateFleet& plateFleet() {
    // Built on first use, so setPlateFleet can be called even while other files' globals are being
    // set up.
    static PlateFleet fleetOf;
    return fleetOf;
}

// The fleet of the record's vehicle: into the values and CurrentFleet.
void takeFleet(const RecordSpec& desc, Saved& saved) {
    if (desc.plateColumn.isEmpty()) return;
    const QString plate = saved.text(desc.plateColumn);
    // Without a lookup function the fleet is empty, and that empty value goes into the row.
    saved.fleet = plateFleet() ? plateFleet()(plate) : QString();
    saved.values.insert(desc.fleetColumn.toLower(), saved.fleet);
    CurrentFleet = saved.fleet;
}

Ledger::Row ledgerRow(const RecordSpec& desc, const Saved& saved) {
    // The caller must have made sure that the spec has a ledger, and saved.iid, djh and fleet must
    // be filled in by now.
    const LedgerSpec& l = *desc.ledger;
    Ledger::Row r;
    r.riid = l.riidIsRecord ? saved.iid : 0;
    r.cphm = saved.text(desc.plateColumn.isEmpty() ? QStringLiteral("cphm") : desc.plateColumn);
    r.fsrq = saved.value(l.date).toDateTime();
    r.fylb = l.fylb;
    r.je = saved.value(l.amount).toDouble();
    r.jsrxm = l.handler.isEmpty() ? QString() : saved.text(l.handler);
    r.sscd = saved.fleet;
    r.srbz = l.srbz;
    r.djh = saved.djh;
    return r;
}

DueRows::Row dueRow(const DueSpec& d, const Saved& saved) {
    DueRows::Row r;
    r.key = saved.djh;
    r.due = saved.value(d.due).toDate();
    // Each pair is the due table's column and the record field that fills it.
    for (const auto& c : d.columns) r.columns.append({c.first, saved.value(c.second)});
    return r;
}

bool applies(const std::function<bool(const Saved&)>& when, const Saved& saved) { return !when || when(saved); }

// The ledger and due rows and the further writes of a saved record.
void writeDependents(const RecordSpec& desc, const Saved& saved) {
    if (desc.ledger && applies(desc.ledger->when, saved)) {
        const Ledger::Row row = ledgerRow(desc, saved);
        if (!saved.isEdit) {
            Ledger::insert(row);
        } else if (!saved.djh.isEmpty()) {
            // An edit finds its ledger rows by document number, narrowed by category when
            // categoryOnEdit is set. An empty number would not identify them, so such an edit
            // leaves the ledger alone.
            Ledger::rewrite(Ledger::Match::documentNo(saved.djh, desc.ledger->categoryOnEdit ? desc.ledger->fylb : QString()),
                            row);
        }
    }
    if (desc.due && desc.due->table) {
        const DueSpec& d = *desc.due;
        const bool wanted = applies(d.when, saved);
        if (!saved.isEdit) {
            if (wanted) DueRows::insert(*d.table, dueRow(d, saved));
        } else if (!saved.djh.isEmpty()) {
            // On an edit two flags choose: wanted with followEdits gives save, wanted alone
            // rewrite, followEdits alone remove, and neither leaves the due rows as they are.
            if (wanted && d.followEdits) {
                DueRows::save(*d.table, dueRow(d, saved));
            } else if (wanted) {
                DueRows::rewrite(*d.table, dueRow(d, saved));
            } else if (d.followEdits) {
                DueRows::remove(*d.table, saved.djh);
            }
        }
    }
    // Runs last, for inserts and edits alike, so it sees the id, number and fleet.
    if (desc.alsoWrite) desc.alsoWrite(saved);
}

}  // namespace

void setPlateFleet(PlateFleet fleetOf) { plateFleet() = std::move(fleetOf); }

std::optional<Refusal> InsertRecord(const RecordSpec& desc, const Texts& typed, qint64* newIid, QString* number) {
    const Texts texts = TrimmedKeys(desc, typed);
    Saved saved;
    if (auto r = checkAll(desc, texts, &saved.values)) return r;
    takeFleet(desc, saved);

    // Set inside write, which cannot hand back a Refusal itself: on a duplicate it returns
    // normally with nothing written, and the result is read after the transaction.
    std::optional<Refusal> refused;
    auto write = [&](const QString& djh) {
        // Writers of the same table take their turn for the count and the insert, so two
        // workstations cannot both add one name.
        if (!desc.duplicateColumns.isEmpty()) {
            Database::holdLock(kMainDb, QStringLiteral("insert:") + desc.table);
            if (HasDuplicate(desc, texts, 0)) {
                refused = Refusal{desc.duplicateMessage, desc.duplicateFocus};
                return;
            }
        }
        saved.djh = djh;
        ColumnValues row = rowValues(desc, saved);
        if (desc.numbered) {
            // The row list is already built, so the number goes into both: the row for the insert,
            // the values for the due columns and alsoWrite.
            saved.values.insert(QStringLiteral("djh"), djh);
            row.append({QStringLiteral("djh"), djh});
        }
        // The id is known only from here on, and the ledger row may need it as riid.
        saved.iid = InsertRow(desc.table, row);
        writeDependents(desc, saved);
    };
    try {
        if (desc.numbered) {
            const QString savedNo = SaveWithDocumentNo(*desc.numbered, write, TextOf(texts, QStringLiteral("djh")));
            if (number && !refused) *number = savedNo;
        } else {
            Transaction tx;
            write(QString());
            tx.commit();
        }
    } catch (const DbError& e) {
        // A unique index can still reject a row that the count let through; the user then gets the
        // same message. Without a duplicateMessage the DbError goes on to the caller.
        if (e.isUniqueViolation() && !desc.duplicateMessage.isEmpty())
            return Refusal{desc.duplicateMessage, desc.duplicateFocus};
        throw;
    }
    if (refused) return refused;
    if (newIid) *newIid = saved.iid;
    return std::nullopt;
}

std::optional<Refusal> UpdateRecord(const RecordSpec& desc, const Texts& typed, qint64 iid, QString* number) {
    const Texts texts = TrimmedKeys(desc, typed);
    Saved saved;
    saved.isEdit = true;
    saved.iid = iid;
    if (auto r = checkAll(desc, texts, &saved.values)) return r;
    if (desc.checkDuplicateOnUpdate && HasDuplicate(desc, texts, iid))
        return Refusal{desc.duplicateMessage, desc.duplicateFocus};
    takeFleet(desc, saved);
    try {
        Transaction tx;
        // Without numbering djh stays empty, so writeDependents passes over the ledger and due
        // rows on an edit.
        if (desc.numbered) {
            // The number is the stored one: the ledger and due rows are found by it.
            Query q;
            q.sql(QStringLiteral("select djh from %1 where iid= :iid").arg(desc.table)).bind(QStringLiteral("iid"), iid).open();
            if (q.isEmpty()) throw DbError(QStringLiteral("该记录已被删除，无法修改！"));
            saved.djh = q.str(QStringLiteral("djh"));
            saved.values.insert(QStringLiteral("djh"), saved.djh);
        }
        // No row changed means that the record is gone. The throw leaves tx uncommitted, so the
        // dependents are not written for a missing record.
        if (UpdateRows(desc.table, rowValues(desc, saved), {{QStringLiteral("iid"), iid}}) == 0)
            throw DbError(QStringLiteral("该记录已被删除，无法修改！"));
        writeDependents(desc, saved);
        tx.commit();
        if (number) *number = saved.djh;
    } catch (const DbError& e) {
        if (e.isUniqueViolation() && !desc.duplicateMessage.isEmpty()) return Refusal{desc.duplicateMessage, desc.duplicateFocus};
        throw;
    }
    return std::nullopt;
}

// Returns 0 when the row was already gone. Dependent rows in other tables need RunDeleteOrder.
int DeleteRow(const QString& table, qint64 iid) {
    return Query().sql(QStringLiteral("delete from %1 where iid= :iid").arg(table)).bind(QStringLiteral("iid"), iid).exec();
}

QString DeleteQuestion(const QString& name) {
    return QStringLiteral("您确定要删除") + name + QStringLiteral("记录吗？");
}

}  // namespace Master

namespace Master {

// An empty rowField means that both sides share the name: column djh then deletes the rows whose
// djh equals that of the record being deleted.
DeleteStep DeleteBy(const QString& table, const QString& column, const QString& rowField) {
    DeleteStep s;
    s.table = table;
    s.keys = {{column, rowField.isEmpty() ? column : rowField}};
    return s;
}

DeleteStep DeleteRun(std::function<void(const Values& row)> run) {
    DeleteStep s;
    s.run = std::move(run);
    return s;
}

void RunDeleteOrder(const QList<DeleteStep>& steps, const Query& row) {
    Values values;
    // The current row is copied before the first delete, so later steps still have its values.
    // Names are lowered because the keys are looked up in lower case.
    for (const QString& f : row.fieldNames()) values.insert(f.toLower(), row.value(f));
    RunDeleteOrder(steps, values);
}

void RunDeleteOrder(const QList<DeleteStep>& steps, const Values& row) {
    // The steps share one transaction and run in list order; an error that leaves the loop skips
    // the commit, so the earlier deletes do not stay.
    Transaction tx;
    for (const DeleteStep& s : steps) {
        // A step with a function uses neither its table and keys nor the tolerant flag.
        if (s.run) {
            s.run(row);
            continue;
        }
        ColumnValues keys;
        for (const auto& k : s.keys) keys.append({k.first, row.value(k.second.toLower())});
        keys.append(s.fixed);
        if (!s.tolerant) {
            DeleteRows(s.table, keys);
            continue;
        }
        // A tolerant step may fail without spoiling the transaction of the others.
        Query sp;
        // After a failed statement PostgreSQL refuses further ones in the transaction until it is
        // rolled back to a savepoint.
        sp.sql(QStringLiteral("savepoint tolerant_step")).exec();
        try {
            DeleteRows(s.table, keys);
            sp.sql(QStringLiteral("release savepoint tolerant_step")).exec();
        } catch (const DbError&) {
            // This undoes the failed step alone and the loop goes on. If the rollback throws as
            // well, as on a lost connection, the whole order ends.
            sp.sql(QStringLiteral("rollback to savepoint tolerant_step")).exec();
        }
    }
    tx.commit();
}

}  // namespace Master

namespace Tables {

SearchSpec AllRows(const QString& table, const QString& order) {
    SearchSpec s;
    // The "where 1=1" lets further conditions follow, each beginning with "and"; the tail puts the
    // sorting after them.
    s.head = QStringLiteral("select * from %1 where 1=1 ").arg(table);
    s.tail = QStringLiteral(" order by %1 ").arg(order);
    return s;
}

void OpenWholeTable(Query& q, const TableDef& t, const SearchSpec& rows) {
    // Works on a copy, so the caller's spec does not gain the fleet condition and can be used
    // again.
    SearchSpec scoped = rows;
    if (t.fleet != FleetScope::NoFleetScope) scoped.pieces.prepend(Search::FleetPiece());
    Search::Build(q, scoped, {});
    q.open();
}

}  // namespace Tables
