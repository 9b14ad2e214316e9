/*
 * Keeps the leave records in cl_bsjb and the vehicle state in cl_cldab in step. Saves are checked
 * first, then the leave row and the vehicle's dqzt are written in one transaction. Freeing a
 * vehicle goes through one conditional update, which looks at the leave rows as they stand at that
 * moment; callers therefore close, delete or move the leave before calling it. The closing of
 * ended leave can run over all records or over a range of registration dates.
 */
#include "records/leave.h"

#include "core/formats.h"
#include "core/inputerror.h"
#include "core/query.h"
#include "core/search.h"
#include "core/session.h"
#include "core/tablewrite.h"

// The conditions sit in the update itself, so calling this for a vehicle that must not be freed
// changes nothing. With two open leaves on one plate, closing the first leaves the state "其它"
// because the second still matches the subquery; closing the second sets "可用". The plate is bound
// twice, under separate names for the outer statement and the subquery.
void FreeVehicleAfterLeave(const QString& plate) {
    Query()
        .sql(QStringLiteral("update cl_cldab set dqzt= :free where cphm= :cphm and dqzt= :held and not exists "
                            "(select iid from cl_bsjb where cphm= :cphm2 and wjbz= :open)"))
        .bind(QStringLiteral("free"), QStringLiteral("可用"))
        .bind(QStringLiteral("cphm"), plate)
        .bind(QStringLiteral("held"), QStringLiteral("其它"))
        .bind(QStringLiteral("cphm2"), plate)
        .bind(QStringLiteral("open"), QStringLiteral("否"))
        .exec();
}

// The condition refers to cl_cldab.cphm of the surrounding statement, so it fits only into SQL
// that has cl_cldab in scope, and its parameter must be bound along with it.
Archive::VehicleHold OpenLeaveHold() {
    return {QStringLiteral("exists (select iid from cl_bsjb where cl_bsjb.cphm= cl_cldab.cphm and cl_bsjb.wjbz= :leaveopen)"),
            {{QStringLiteral("leaveopen"), QStringLiteral("否")}}};
}

void CloseFinishedLeave(const QDateTime& registeredFrom, const QDateTime& registeredBefore) {
    Transaction tx;
    Query sel;
    sel.sql(QStringLiteral("select * from cl_bsjb where jssj< :rq0 and wjbz= :wjbz "))
        .bind(QStringLiteral("rq0"), QDateTime::currentDateTime())
        .bind(QStringLiteral("wjbz"), QStringLiteral("否"));
    // An invalid date means no limit on that side, which is how the default arguments select all
    // ended open leave. The range includes its start and excludes its end.
    if (registeredFrom.isValid()) sel.add(QStringLiteral(" and drq>= :drq0 ")).bind(QStringLiteral("drq0"), registeredFrom);
    if (registeredBefore.isValid()) sel.add(QStringLiteral(" and drq< :drq1 ")).bind(QStringLiteral("drq1"), registeredBefore);
    sel.add(QStringLiteral(" order by iid")).open();
    // A second query object, because `sel` is still being stepped through while the updates run.
    Query upd;
    for (sel.first(); !sel.eof(); sel.next()) {
        upd.sql(QStringLiteral("update cl_bsjb set wjbz= :wjbz where iid= :iid "))
            .bind(QStringLiteral("wjbz"), QStringLiteral("是"))
            .bind(QStringLiteral("iid"), sel.integer(QStringLiteral("iid")))
            .exec();
        // Must follow the update of wjbz: before it, this same leave would still count as open and
        // keep the vehicle held.
        FreeVehicleAfterLeave(sel.str(QStringLiteral("cphm")));
    }
    sel.close();
    tx.commit();
}

namespace Leave {

using Master::Check;

namespace {

const QString kTable = QStringLiteral("cl_bsjb");

Master::RecordSpec makeRecord() {
    Master::RecordSpec r;
    r.table = kTable;
    const auto T = Master::Kind::Text;
    const auto D = Master::Kind::DateTime;
    r.columns = {{QStringLiteral("Jsrxm"), T}, {QStringLiteral("Cphm"), T}, {QStringLiteral("Sjmc"), T},
                 {QStringLiteral("Kssj"), D},  {QStringLiteral("Jssj"), D}, {QStringLiteral("bz"), T}};
    auto check = [](Check::Type type, const char* column, const char* message) {
        return Check{type, QString::fromLatin1(column), QString::fromUtf8(message), true};
    };
    r.checks = {check(Check::Required, "Jsrxm", "驾驶员不能为空！"), check(Check::Required, "Cphm", "车牌号不能为空！"),
                check(Check::Required, "Sjmc", "事假说明不能为空！"), check(Check::Required, "Kssj", "开始时间不能为空！"),
                check(Check::DateTime, "Kssj", "开始时间格式不对！"), check(Check::Required, "Jssj", "结束时间不能为空！"),
                check(Check::DateTime, "Jssj", "结束时间格式不对！")};
    return r;
}

// Throws DbError when the row no longer exists. Edit and Delete call it before their first write,
// so a record deleted in the meantime stops them with nothing changed.
QString plateOf(qint64 iid, QString* open) {
    Query q;
    q.sql(QStringLiteral("select cphm, wjbz from cl_bsjb where iid= :iid")).bind(QStringLiteral("iid"), iid).open();
    if (q.isEmpty()) throw DbError(QStringLiteral("该记录已被删除，无法修改！"));
    if (open) *open = q.str(QStringLiteral("wjbz"));
    return q.str(QStringLiteral("cphm"));
}

void setState(const QString& plate, const QString& state) {
    UpdateRows(QStringLiteral("cl_cldab"), {{QStringLiteral("dqzt"), state}}, {{QStringLiteral("cphm"), plate}});
}

// Builds the values for both insert and update from the columns of Record(), so a column added
// there is written by both. It also sets CurrentFleet to the vehicle's fleet. wjbz is not among
// the values, so an edit does not reopen or close a leave.
ColumnValues rowOf(const Texts& texts) {
    ColumnValues v;
    for (const Master::Column& c : Record().columns) v.append({c.name, Master::BindValue(c, Master::TextOf(texts, c.name))});
    const QString fleet = Master::VehicleFleet(Master::TextOf(texts, QStringLiteral("Cphm")));
    CurrentFleet = fleet;
    v.append({QStringLiteral("sscd"), fleet});
    v.append({QStringLiteral("czy"), SessionUserCode});
    v.append({QStringLiteral("drq"), QDateTime(QDate::currentDate(), QTime(0, 0))});
    return v;
}

}  // namespace

const Master::RecordSpec& Record() {
    static const Master::RecordSpec r = makeRecord();
    return r;
}

// A time already contained in dateText is dropped in favour of `time`. Text that cannot be read is
// returned unchanged, which lets CheckLeave refuse it with the message for that field.
QString WithTime(const QString& dateText, const QTime& time) {
    QDateTime dt;
    if (!Master::ParseDateTimeText(dateText, &dt)) return dateText;   // refused by the checks
    return Fmt::date(dt.date()) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

std::optional<Refusal> CheckLeave(const Texts& texts) {
    if (auto r = Master::RunChecks(Record().checks, texts)) return r;
    if (auto r = Master::CheckLengths(Record(), texts)) return r;
    QDateTime start, end;
    // The parse results can be ignored here because RunChecks has already refused empty or
    // unreadable times. Equal times pass: 08:00 to 08:00 is accepted, while an end of 07:59 on the
    // same day is refused on Jssj.
    Master::ParseDateTimeText(Master::TextOf(texts, QStringLiteral("Kssj")), &start);
    Master::ParseDateTimeText(Master::TextOf(texts, QStringLiteral("Jssj")), &end);
    if (end < start) return Refusal{QStringLiteral("结束时间不能早于开始时间！"), QStringLiteral("Jssj")};
    return std::nullopt;
}

std::optional<Refusal> Add(const Texts& texts, qint64* newIid) {
    if (auto r = CheckLeave(texts)) return r;
    const ColumnValues row = rowOf(texts);
    Transaction tx;
    const qint64 iid = InsertRow(kTable, row);
    setState(Master::TextOf(texts, QStringLiteral("Cphm")), kHeld);
    tx.commit();
    // Set after the commit, so the caller does not receive the id of a row that was not kept.
    if (newIid) *newIid = iid;
    return std::nullopt;
}

std::optional<Refusal> Edit(const Texts& texts, qint64 iid) {
    if (auto r = CheckLeave(texts)) return r;
    const ColumnValues row = rowOf(texts);
    Transaction tx;
    QString open;
    // The old plate must be read before the row is overwritten.
    const QString oldPlate = plateOf(iid, &open);
    const QString newPlate = Master::TextOf(texts, QStringLiteral("Cphm"));
    UpdateRows(kTable, row, {{QStringLiteral("iid"), iid}});
    // Runs after the update so that the leave no longer counts against the old plate when that
    // vehicle is tested for other open leave. A finished leave moves to another plate without
    // touching either vehicle.
    if (newPlate != oldPlate && open == QStringLiteral("否")) {
        FreeVehicleAfterLeave(oldPlate);
        setState(newPlate, kHeld);
    }
    tx.commit();
    return std::nullopt;
}

void Delete(qint64 iid) {
    Transaction tx;
    QString open;
    // Plate and open flag are fetched while the row still exists; the delete then has to come
    // before the vehicle is freed, or the leave would still hold it.
    const QString plate = plateOf(iid, &open);
    DeleteRows(kTable, {{QStringLiteral("iid"), iid}});
    if (open == QStringLiteral("否")) FreeVehicleAfterLeave(plate);
    tx.commit();
}

// A plate without a row in cl_cldab counts as not available.
bool VehicleAvailable(const QString& plate) {
    Query q;
    q.sql(QStringLiteral("select dqzt from cl_cldab where cphm= :cphm")).bind(QStringLiteral("cphm"), plate).open();
    return !q.isEmpty() && q.str(QStringLiteral("dqzt")) == QStringLiteral("可用");
}

void MarkFinished(const QString& fromText, const QString& toText) {
    QDateTime from;
    // Unreadable text has to throw here: passed on as an invalid date, it would mean "no lower
    // limit" to CloseFinishedLeave and widen the range.
    if (!Fmt::parseDateTime(fromText, &from)) throw InputError{QStringLiteral("“%1”不是正确的日期！").arg(fromText)};
    CloseFinishedLeave(from, Search::UpTo(toText));
}

}  // namespace Leave
