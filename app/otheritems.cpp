/*
 * Stores, lists and deletes the other reminder items of vehicles and keeps a due row in step with
 * each one. A record in x_qttxb and its due row share the document number djh, so every write
 * handles both together. An item without a due date has no due row. Callers are expected to run
 * CheckOtherItem before SaveOtherItem, which parses the dates but does not repeat the checks for
 * empty or overlong fields. OpenOtherItems leaves its result in the caller's query.
 */
#include "app/otheritems.h"

#include "core/database.h"
#include "core/duerows.h"
#include "core/formats.h"
#include "core/guard.h"
#include "core/numbering.h"
#include "core/query.h"
#include "core/session.h"
#include "core/textlimits.h"

#include <QVariant>

namespace {

// The number of days from the date of handling to the proposed due date.
struct Interval {
    const char* name;
    int days;
};

// The order here is also the order of the names in the dialog's list.
const Interval kIntervals[] = {
    {"二级维护", 120}, {"一级评定", 365}, {"道路运输证", 365}, {"车辆行驶证", 365}, {"罐体检测", 365},
};

// A missing date is bound as a null of type QDateTime, so the parameter keeps a date type.
QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDateTime>()); }

// Gives an empty fleet when the plate is unknown, so saving does not fail for it.
QString fleetOf(const QString& plate) {
    Query q;
    q.sql(QStringLiteral("select * from cl_cldab where cphm= :cphm ")).bind(QStringLiteral("cphm"), plate).open();
    return q.isEmpty() ? QString() : q.str(QStringLiteral("sscd"));
}

DueRows::Row dueRow(const QString& djh, const OtherItem& item, const QString& fleet, const QDate& done,
                   const QDate& due) {
    return {djh, due,
            {{QStringLiteral("xmmc"), item.xmmc},
             {QStringLiteral("cphm"), item.cphm},
             {QStringLiteral("sscd"), fleet},
             {QStringLiteral("blrq"), done}}};
}

}  // namespace

const QStringList& OtherItemNames() {
    static const QStringList names = [] {
        QStringList l;
        for (const auto& i : kIntervals) l << QString::fromUtf8(i.name);
        // The empty last entry lets the user choose no name.
        l << QString();
        return l;
    }();
    return names;
}

// The comparison is exact; a name typed by hand that is not in the table has no interval.
std::optional<int> OtherItemInterval(const QString& name) {
    for (const auto& i : kIntervals)
        if (name == QString::fromUtf8(i.name)) return i.days;
    return std::nullopt;
}

// There are three results: no value means leave the due date alone, an empty string means clear it
// because the date of handling cannot be parsed, and a text is the new due date. For 二级维护 handled
// on 1 January of a common year, 120 days give 1 May.
std::optional<QString> OtherItemDefaultDue(const QString& name, const QString& doneText) {
    if (name.isEmpty() || doneText.isEmpty()) return std::nullopt;
    const std::optional<int> days = OtherItemInterval(name);
    if (!days) return std::nullopt;
    QDate done;
    if (!Fmt::parseDate(doneText, &done)) return QString();
    return Fmt::date(done.addDays(*days));
}

// Returns the first problem found, or an empty text when there is none. Whether the dates can be
// parsed is left to SaveOtherItem.
QString CheckOtherItem(const OtherItem& item) {
    if (item.cphm.isEmpty()) return QStringLiteral("车牌号码不能为空！");
    if (item.xmmc.isEmpty()) return QStringLiteral("项目名称不能为空！");
    if (item.blrq.isEmpty()) return QStringLiteral("办理日期不能为空！");
    return TooLongMessage(QStringLiteral("x_qttxb"), {{QStringLiteral("cphm"), QStringLiteral("车牌号码"), item.cphm},
                                                     {QStringLiteral("xmmc"), QStringLiteral("项目名称"), item.xmmc},
                                                     {QStringLiteral("bzsm"), QStringLiteral("备注"), item.bzsm}});
}

QString SaveOtherItem(const OtherItem& item) {
    // Both dates and the fleet are settled before anything is written. An empty due date becomes
    // an invalid QDate, which below stands for no reminder.
    const QDate done = Fmt::requireDate(item.blrq);
    const QDate due = item.dqrq.isEmpty() ? QDate() : Fmt::requireDate(item.dqrq);
    const QString fleet = fleetOf(item.cphm);

    // Shared by the insert and the update, so a new column has to be added here and in both
    // statements.
    auto bindItem = [&](Query& q) {
        q.bind(QStringLiteral("xmmc"), item.xmmc)
            .bind(QStringLiteral("cphm"), item.cphm)
            .bind(QStringLiteral("sscd"), fleet)
            .bind(QStringLiteral("blrq"), done)
            .bind(QStringLiteral("dqrq"), dateOrNull(due))
            .bind(QStringLiteral("czy"), SessionUserName)
            .bind(QStringLiteral("bzsm"), item.bzsm);
    };

    // An iid of 0 marks a new record. The lambda must use the number it is given for both rows,
    // since item.djh is only passed along as an argument.
    if (item.iid == 0) {
        return SaveWithDocumentNo(
            DocKind::OtherReminder,
            [&](const QString& djh) {
                Query q;
                q.sql(QStringLiteral("insert into x_qttxb(xmmc,cphm,sscd,blrq,dqrq,czy,bzsm,djh)"
                                     " values(:xmmc,:cphm,:sscd,:blrq,:dqrq,:czy,:bzsm,:djh) "));
                bindItem(q);
                q.bind(QStringLiteral("djh"), djh).exec();
                if (due.isValid()) DueRows::insert(DueRows::otherItem(), dueRow(djh, item, fleet, done, due));
            },
            item.djh);
    }

    // The check, the update and the change to the due row belong to one transaction.
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("select djh from x_qttxb where iid= :iid ")).bind(QStringLiteral("iid"), item.iid).open();
    // The record may have been deleted since it was listed. Without this test the update would
    // match no row and still look successful.
    if (q.isEmpty()) throw DbError(QStringLiteral("该记录已被删除，无法修改！"));
    // The number comes from the stored record and not from the caller, so the due row stays tied
    // to the right one.
    const QString djh = q.str(QStringLiteral("djh"));

    q.sql(QStringLiteral("update x_qttxb set xmmc= :xmmc,cphm= :cphm,sscd= :sscd,blrq= :blrq,dqrq= :dqrq,"
                         "czy= :czy,bzsm= :bzsm where iid= :iid "));
    bindItem(q);
    q.bind(QStringLiteral("iid"), item.iid).exec();

    if (due.isValid()) {
        DueRows::save(DueRows::otherItem(), dueRow(djh, item, fleet, done, due));
    } else {
        // When the due date has been cleared, the old due row must go, or the reminder would
        // remain.
        DueRows::remove(DueRows::otherItem(), djh);
    }
    tx.commit();
    return djh;
}

// The record is found by iid but its due row by djh, so both must come from the same row.
void DeleteOtherItem(qint64 iid, const QString& djh) {
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("delete from x_qttxb where iid= :iid ")).bind(QStringLiteral("iid"), iid).exec();
    DueRows::remove(DueRows::otherItem(), djh);
    tx.commit();
}

void OpenOtherItems(Query& q, const OtherItemFilter& f) {
    // The plate matches from its beginning; an empty filter leaves only the percent sign and so
    // does not narrow the list.
    q.sql(QStringLiteral("select * from x_qttxb where cphm like :cphm "))
        .bind(QStringLiteral("cphm"), Dialect::likeLiteral(f.plate) + QStringLiteral("%"));
    // Both ends of the range are included, and an empty end leaves that side open.
    if (!f.from.isEmpty()) q.add(QStringLiteral(" and blrq>= :rq0 ")).bind(QStringLiteral("rq0"), Fmt::requireDate(f.from));
    if (!f.to.isEmpty()) q.add(QStringLiteral(" and blrq<= :rq1 ")).bind(QStringLiteral("rq1"), Fmt::requireDate(f.to));
    // The entry 所有 switches the name filter off; any other text, even an empty one, must match
    // exactly.
    if (f.name != QStringLiteral("所有")) q.add(QStringLiteral(" and xmmc= :xmmc ")).bind(QStringLiteral("xmmc"), f.name);
    q.add(QStringLiteral(" order by djh "));
    q.open();
}
