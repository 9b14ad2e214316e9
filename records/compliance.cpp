/*
 * Saves, edits and deletes fees, violations, inspections and insurances through one set of
 * routines, each driven by a Kind that names the table, columns, checks, ledger columns and, where
 * there is one, the due table. A save trims and checks the typed texts, converts them into a Saved
 * value and writes the record, its ledger entry and its due row in one transaction. The document
 * number djh ties the three together, so it is settled before the first write and an edit does not
 * change it. Saves also set the shared CurrentFleet to the vehicle's fleet.
 */
#include "records/compliance.h"

#include "core/ledger.h"
#include "core/query.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "records/records_rules_module.h"

#include <cmath>

namespace Records {

using Master::Check;
using Master::Column;

namespace {

const QString kPlate = QStringLiteral("Cphm");
// NextFeeDate counts 30 days a month, so the longest period reaches 36000 days ahead, a little
// under 99 years.
constexpr int kMaxPeriodMonths = 1200;

// A refusal found inside a save's transaction (the transaction is rolled back).
struct Refused {
    // Thrown because the callback given to SaveWithDocumentNo returns nothing; AddRecord catches
    // it and returns this refusal as its own result.
    Refusal refusal;
};

Check required(const char* column, const char* message) {
    return Check{Check::Required, QString::fromLatin1(column), QString::fromUtf8(message), true};
}
Check dateCheck(const char* column, const char* message) {
    // The last value is false here and true in the other two helpers: after a date message the
    // focus stays where it is.
    return Check{Check::DateTime, QString::fromLatin1(column), QString::fromUtf8(message), false};
}
Check numberCheck(const char* column, const char* message) {
    return Check{Check::Number, QString::fromLatin1(column), QString::fromUtf8(message), true};
}

QList<Column> columns(std::initializer_list<std::pair<const char*, Master::Kind>> list) {
    QList<Column> out;
    for (const auto& c : list) out << Column{QString::fromLatin1(c.first), c.second};
    return out;
}

constexpr auto T = Master::Kind::Text;
constexpr auto N = Master::Kind::Number;
constexpr auto D = Master::Kind::DateTime;

// The values of the due row's columns, each given as a column of the record or a value.
DueRows::Row dueRowOf(const Saved& s, const QDate& due, const ColumnValues& columns) {
    // riid is written as 0 because the due row is found by its document number, not by the
    // record's iid.
    ColumnValues v{{QStringLiteral("riid"), 0}};
    v.append(columns);
    // This Jsr is the session's user. The Jsr typed in the record goes to the ledger as the
    // handler instead.
    v.append({QStringLiteral("Jsr"), SessionUserCode});
    v.append({QStringLiteral("sscd"), s.fleet});
    return DueRows::Row{s.djh, due, v};
}

// The texts with the duplicate columns trimmed ("NJ001 " is "NJ001").
Texts normalized(const Kind& kind, const Texts& in) {
    // Works on a copy and matches keys without regard to case. A kind without duplicate columns
    // gets its texts back unchanged.
    Texts out = in;
    for (const QString& c : kind.record.duplicateColumns)
        for (auto it = out.begin(); it != out.end(); ++it)
            if (it.key().compare(c, Qt::CaseInsensitive) == 0) *it = it->trimmed();
    return out;
}

// Call it only after CheckRecord has passed. Each Number and DateTime column of the four kinds has
// a format check; a new one needs its own, or unchecked text reaches BindValue.
QHash<QString, QVariant> converted(const Kind& kind, const Texts& texts) {
    QHash<QString, QVariant> values;
    for (const Column& c : kind.record.columns) values.insert(c.name, Master::BindValue(c, Master::TextOf(texts, c.name)));
    return values;
}

ColumnValues recordValues(const Kind& kind, const Saved& s, bool adding) {
    ColumnValues v;
    for (const Column& c : kind.record.columns) v.append({c.name, s.value(c.name)});
    v.append({QStringLiteral("sscd"), s.fleet});
    // Inspections take the operator of each save. Insurances set it only when added, so an edit
    // leaves the first operator in place.
    if (kind.czy == OperatorColumn::OnEverySave || (adding && kind.czy == OperatorColumn::OnAdd))
        v.append({QStringLiteral("czy"), SessionUserCode});
    // Left out on an edit, since the ledger and due rows are found by this number.
    if (adding) v.append({QStringLiteral("djh"), s.djh});
    return v;
}

// The Kind says which columns hold the date, amount and handler. An inspection's Njfy is not
// required; a null amount enters the ledger as 0.
Ledger::Row ledgerRow(const Kind& kind, const Saved& s) {
    return Ledger::Row::expense(kind.category, s.text(kPlate), s.value(kind.dateColumn).toDateTime(),
                                s.value(kind.amountColumn).toDouble(), s.text(kind.handlerColumn), s.fleet, s.djh);
}

Refusal duplicateRefusal(const Kind& kind) {
    // value(0) gives an empty name for a kind without duplicate columns, where indexing would run
    // past the end of the list.
    return Refusal{kind.record.duplicateMessage, kind.record.duplicateColumns.value(0)};
}

// The document number of the record `iid`; std::nullopt when the row is gone.
std::optional<QString> numberOf(const Kind& kind, qint64 iid) {
    Query q;
    // The table name is put in as text because SQL cannot bind identifiers; it comes from the
    // Kind, not from input. A row without a number gives an empty string, which EditRecord must
    // tell apart from a missing row.
    q.sql(QStringLiteral("select djh from %1 where iid= :iid").arg(kind.record.table)).bind(QStringLiteral("iid"), iid).open();
    if (q.isEmpty()) return std::nullopt;
    return q.str(QStringLiteral("djh"));
}

// A fee paid by period needs a whole number of months for its next payment date.
std::optional<Refusal> checkPeriod(const Texts& texts) {
    if (Master::TextOf(texts, QStringLiteral("Jffs")) != kPeriodic) return std::nullopt;
    double months = 0;
    // Runs after the column checks, so the format of Zqsl has been tested. 1.5 is refused because
    // its floor is 1, while 0 and 1200 both pass; 0 makes the next payment date the day of payment
    // itself.
    Master::ParseNumberText(Master::TextOf(texts, QStringLiteral("Zqsl")), &months);
    if (months < 0 || months > kMaxPeriodMonths || months != std::floor(months))
        return Refusal{QStringLiteral("周期(月)必须是0到%1之间的整数！").arg(kMaxPeriodMonths), QStringLiteral("Zqsl")};
    return std::nullopt;
}

Kind makeFees() {
    Kind k;
    k.record.table = QStringLiteral("cl_gfglb");
    k.record.columns = columns({{"Cphm", T}, {"Fymc", T}, {"Jfrq", D}, {"Jfje", N}, {"Sfdw", T},
                                {"Jffs", T}, {"Zqsl", N}, {"Jsr", T}, {"Bz", T}});
    const QList<Check> tail = {required("Cphm", "车牌号码不能为空！"), required("Fymc", "费用名称不能为空！"),
                               required("Jfrq", "交费日期不能为空！"), required("Jfje", "交费金额不能为空！"),
                               dateCheck("Jfrq", "交费日期格式不对！"), numberCheck("Jfje", "交费金额格式不对！"),
                               numberCheck("Zqsl", "周期(月)格式不对！")};
    // An added fee is asked for Jffs before anything else; an edit runs the tail alone and does
    // not demand it.
    k.record.checks = QList<Check>{required("Jffs", "交费方式不能为空！")} + tail;
    k.editChecks = tail;
    k.extraCheck = checkPeriod;
    k.doc = DocKind::Fee;
    k.category = QStringLiteral("规费费用");
    k.dateColumn = QStringLiteral("Jfrq");
    k.amountColumn = QStringLiteral("Jfje");
    k.handlerColumn = QStringLiteral("Jsr");
    k.due = &DueRows::fee();
    k.dueRow = [](const Saved& s) -> std::optional<DueRows::Row> {
        // A fee that is not periodic has no due row. On an edit this empty answer makes EditRecord
        // remove the one stored earlier.
        if (s.text(QStringLiteral("Jffs")) != kPeriodic) return std::nullopt;
        // The cast to int loses nothing, because checkPeriod lets only whole numbers from 0 to
        // 1200 through.
        const QDate next = NextFeeDate(s.date(QStringLiteral("Jfrq")), int(s.value(QStringLiteral("Zqsl")).toDouble()));
        // The left names belong to the due table, the right ones to the record, and they differ in
        // places: Jfje becomes Fyje and Zqsl becomes Jfzq.
        return dueRowOf(s, next,
                        {{QStringLiteral("cphm"), s.text(kPlate)},
                         {QStringLiteral("jfrq"), s.value(QStringLiteral("Jfrq"))},
                         {QStringLiteral("Fymc"), s.text(QStringLiteral("Fymc"))},
                         {QStringLiteral("Fyje"), s.value(QStringLiteral("Jfje"))},
                         {QStringLiteral("Sfdw"), s.text(QStringLiteral("Sfdw"))},
                         {QStringLiteral("Jffs"), s.text(QStringLiteral("Jffs"))},
                         {QStringLiteral("Jfzq"), s.value(QStringLiteral("Zqsl"))},
                         {QStringLiteral("Bz"), s.text(QStringLiteral("Bz"))}});
    };
    return k;
}

Kind makeViolations() {
    Kind k;
    k.record.table = QStringLiteral("cl_wzjlb");
    k.record.columns = columns({{"Cphm", T}, {"Wzxm", T}, {"Wzrq", D}, {"Fkje", N}, {"Kf", N},
                                {"Jsrxm", T}, {"Wzdd", T}, {"bz", T}});
    k.record.checks = {required("Cphm", "车牌号码不能为空！"), required("Wzxm", "违章项目不能为空！"),
                       required("Wzrq", "违章日期不能为空！"), required("Jsrxm", "驾驶员不能为空！"),
                       required("Fkje", "罚款金额不能为空！"), dateCheck("Wzrq", "日期格式不对！"),
                       numberCheck("Fkje", "罚款金额格式不对！"), numberCheck("Kf", "扣分格式不对！")};
    k.editChecks = k.record.checks;
    k.doc = DocKind::Violation;
    k.category = QStringLiteral("违章罚款");
    k.dateColumn = QStringLiteral("Wzrq");
    k.amountColumn = QStringLiteral("Fkje");
    // The driver stands as handler in the ledger. No due table is set for violations, so a save
    // writes only the record and its ledger entry.
    k.handlerColumn = QStringLiteral("Jsrxm");
    return k;
}

Kind makeInspections() {
    Kind k;
    k.record.table = QStringLiteral("cl_yjjlb");
    k.record.columns = columns({{"Cphm", T}, {"Njh", T}, {"Njrq", D}, {"Njfy", N}, {"Cgsmc", T},
                                {"Jsr", T}, {"Dqrq", D}, {"Bz", T}});
    k.record.checks = {required("Cphm", "车牌号不能为空！"), required("Njh", "年检号不能为空！"),
                       required("Njrq", "年检日期不能为空！"), required("Dqrq", "到期日期不能为空！"),
                       dateCheck("Njrq", "年检日期格式不对！"), dateCheck("Dqrq", "到期日期格式不对！"),
                       numberCheck("Njfy", "年检费用格式不对！")};
    k.record.duplicateColumns = {QStringLiteral("Njh")};
    k.record.duplicateMessage = QStringLiteral("存在年检号相同记录，不能保存！");
    // An edit can change Njh too, so it is compared again there, leaving out the row being edited.
    k.record.checkDuplicateOnUpdate = true;
    k.editChecks = k.record.checks;
    k.doc = DocKind::Inspection;
    k.czy = OperatorColumn::OnEverySave;
    k.category = QStringLiteral("年检费用");
    k.dateColumn = QStringLiteral("Njrq");
    k.amountColumn = QStringLiteral("Njfy");
    k.handlerColumn = QStringLiteral("Jsr");
    k.due = &DueRows::inspection();
    k.dueRow = [](const Saved& s) -> std::optional<DueRows::Row> {
        // The due date is the typed Dqrq, which both check lists require and test, not a date
        // worked out from Njrq.
        return dueRowOf(s, s.date(QStringLiteral("Dqrq")),
                        {{QStringLiteral("cphm"), s.text(kPlate)},
                         {QStringLiteral("Njrq"), s.value(QStringLiteral("Njrq"))},
                         {QStringLiteral("Njh"), s.text(QStringLiteral("Njh"))},
                         {QStringLiteral("njje"), s.value(QStringLiteral("Njfy"))},
                         {QStringLiteral("Cgsmc"), s.text(QStringLiteral("Cgsmc"))},
                         {QStringLiteral("bz"), s.text(QStringLiteral("Bz"))}});
    };
    return k;
}

Kind makeInsurances() {
    Kind k;
    k.record.table = QStringLiteral("cl_bxjlb");
    k.record.columns = columns({{"Cphm", T}, {"Bsdh", T}, {"Tbrq", D}, {"Bszl", T}, {"Bsgsmc", T},
                                {"Tbje", N}, {"bxje", T}, {"Jsr", T}, {"Dqrq", D}, {"bz", T}});
    // Add and edit run the same checks in the same order; only the two messages about Tbje differ.
    auto checks = [](const char* amountEmpty, const char* amountFormat) {
        return QList<Check>{required("Cphm", "车牌号码不能为空！"), required("Bsdh", "保单号不能为空！"),
                            required("Tbrq", "投保日期不能为空！"), required("Bszl", "保险种类不能为空！"),
                            required("Bsgsmc", "保险公司不能为空！"), required("Tbje", amountEmpty),
                            required("Dqrq", "到期日期不能为空！"), dateCheck("Tbrq", "投保日期格式不对！"),
                            dateCheck("Dqrq", "到期日期格式不对！"), numberCheck("Tbje", amountFormat)};
    };
    k.record.checks = checks("缴费金额不能为空！", "缴费金额格式不对！");
    k.editChecks = checks("投保金额不能为空！", "投保金额格式不对！");
    k.doc = DocKind::Insurance;
    k.czy = OperatorColumn::OnAdd;
    k.category = QStringLiteral("投保费用");
    k.dateColumn = QStringLiteral("Tbrq");
    k.amountColumn = QStringLiteral("Tbje");
    k.handlerColumn = QStringLiteral("Jsr");
    k.due = &DueRows::insurance();
    k.dueRow = [](const Saved& s) -> std::optional<DueRows::Row> {
        // The due row's bxje is filled from the record's Tbje, not from its text column bxje.
        // Bsdh, Bszl and Bsgsmc go to Tbdh, Bxzl and Bxgs.
        return dueRowOf(s, s.date(QStringLiteral("Dqrq")),
                        {{QStringLiteral("cphm"), s.text(kPlate)},
                         {QStringLiteral("Tbrq"), s.value(QStringLiteral("Tbrq"))},
                         {QStringLiteral("Tbdh"), s.text(QStringLiteral("Bsdh"))},
                         {QStringLiteral("Bxzl"), s.text(QStringLiteral("Bszl"))},
                         {QStringLiteral("bxje"), s.value(QStringLiteral("Tbje"))},
                         {QStringLiteral("Bxgs"), s.text(QStringLiteral("Bsgsmc"))},
                         {QStringLiteral("bz"), s.text(QStringLiteral("bz"))}});
    };
    return k;
}

}  // namespace

// Counts 30 days a month, not calendar months: a fee paid on 31 January for 1 month falls due on 2
// March in a common year, and 12 months are 360 days. The qint64 keeps the product from
// overflowing an int.
QDate NextFeeDate(const QDate& paid, int months) { return paid.addDays(qint64(months) * 30); }

const Kind& Fees() {
    static const Kind k = makeFees();
    return k;
}
const Kind& Violations() {
    static const Kind k = makeViolations();
    return k;
}
const Kind& Inspections() {
    static const Kind k = makeInspections();
    return k;
}
const Kind& Insurances() {
    static const Kind k = makeInsurances();
    return k;
}


std::optional<Refusal> CheckRecord(const Kind& kind, const Texts& texts, bool adding) {
    if (auto r = Master::RunChecks(adding ? kind.record.checks : kind.editChecks, texts)) return r;
    // Reached only when the column checks found nothing, so an extra check can count on their
    // formats. Duplicates are not looked for here; the saves do that inside their transaction.
    if (kind.extraCheck) return kind.extraCheck(texts);
    return std::nullopt;
}

std::optional<Refusal> AddRecord(const Kind& kind, const Texts& typed, const QString& shownNo, QString* savedNo) {
    const Texts texts = normalized(kind, typed);
    if (auto r = CheckRecord(kind, texts, true)) return r;
    // The number is still empty here; the callback below fills it in before anything is written.
    Saved s{texts, converted(kind, texts), {}, Master::VehicleFleet(Master::TextOf(texts, kPlate))};
    // Set once the texts have passed the checks; a duplicate refused later does not set it back.
    CurrentFleet = s.fleet;
    try {
        const QString no = SaveWithDocumentNo(
            kind.doc,
            [&](const QString& djh) {
                // The callback can run again with another number. Record, ledger entry and due row
                // all read it from s, so it must be replaced at the start of each run.
                s.djh = djh;
                // Counted inside the transaction: a number that another workstation saved
                // meanwhile (the unique index sent us round again) is refused here.
                if (Master::HasDuplicate(kind.record, texts)) throw Refused{duplicateRefusal(kind)};
                InsertRow(kind.record.table, recordValues(kind, s, true));
                Ledger::insert(ledgerRow(kind, s));
                if (kind.due)
                    if (auto row = kind.dueRow(s)) DueRows::insert(*kind.due, *row);
            },
            shownNo);
        // The number finally used can differ from shownNo, so the caller should show this one. A
        // refusal leaves *savedNo as it was.
        if (savedNo) *savedNo = no;
    } catch (const Refused& r) {
        return r.refusal;
    }
    return std::nullopt;
}

std::optional<Refusal> EditRecord(const Kind& kind, const Texts& typed, qint64 iid) {
    const Texts texts = normalized(kind, typed);
    if (auto r = CheckRecord(kind, texts, false)) return r;
    Saved s{texts, converted(kind, texts), {}, Master::VehicleFleet(Master::TextOf(texts, kPlate))};
    CurrentFleet = s.fleet;

    Transaction tx;
    // Read inside the transaction and from the table, so the follow-up rows are looked up by the
    // number actually stored.
    const std::optional<QString> djh = numberOf(kind, iid);
    if (!djh) throw DbError(QStringLiteral("该记录已被删除，无法修改！"));
    s.djh = *djh;
    // Passing iid leaves the record itself out of the count; otherwise saving it with an unchanged
    // Njh would be refused.
    if (kind.record.checkDuplicateOnUpdate && Master::HasDuplicate(kind.record, texts, iid)) return duplicateRefusal(kind);
    try {
        UpdateRows(kind.record.table, recordValues(kind, s, false), {{QStringLiteral("iid"), iid}});
    } catch (const DbError& e) {
        // Another workstation can save the same value between the count and this update. The
        // unique index then stops it, and the user gets the same refusal; a kind without a
        // duplicate message passes the error on.
        if (e.isUniqueViolation() && !kind.record.duplicateMessage.isEmpty()) return duplicateRefusal(kind);
        throw;
    }
    // A record without a number (none of this program's) has no rows to follow it.
    if (!s.djh.isEmpty()) {
        // Found by number and category together, and rewritten whole from the new values, so a
        // changed plate, date or amount follows the record.
        Ledger::rewrite(Ledger::Match::documentNo(s.djh, kind.category), ledgerRow(kind, s));
        if (kind.due) {
            if (auto row = kind.dueRow(s))
                DueRows::save(*kind.due, *row);
            else
                DueRows::remove(*kind.due, s.djh);
        }
    }
    tx.commit();
    return std::nullopt;
}

void DeleteRecord(const Kind& kind, qint64 iid) {
    Transaction tx;
    // Read before the delete, because afterwards nothing would lead to the ledger and due rows. A
    // row already gone gives an empty number and ends quietly, where EditRecord throws.
    const QString djh = numberOf(kind, iid).value_or(QString());
    DeleteRows(kind.record.table, {{QStringLiteral("iid"), iid}});
    // Keeps an empty number from being used as the key for ledger and due rows.
    if (!djh.isEmpty()) {
        Ledger::remove(Ledger::Match::documentNo(djh, kind.category));
        if (kind.due) DueRows::remove(*kind.due, djh);
    }
    tx.commit();
}

}  // namespace Records
