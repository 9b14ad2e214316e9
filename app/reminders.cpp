/*
 * Turns a look-ahead in days into a date bound and counts, lists and flags the rows of the
 * registered due tables against it. ParseDays and DueCutOff give the last due day, and counting
 * and listing both compare the due column with the day after it, so they agree on which dates are
 * due. Table and column names come from the DueKindInfo record and go into the SQL text, while
 * values are bound.
 */
#include "app/reminders.h"

#include "core/formats.h"
#include "core/query.h"
#include "core/search.h"
#include "core/settings.h"

namespace {

// Due dates are whole days; the bound is the start of the day after the last day, so a
// row counts by its date whatever its time part and whatever the time of day is now.
QDate dayAfter(const QDate& lastDay) { return lastDay.addDays(1); }

}  // namespace

const std::vector<DueKindInfo>& DueKinds() { return DueRows::reminders(); }

const DueKindInfo& dueKindInfo(DueKind kind) {
    for (const DueKindInfo& k : DueKinds())
        if (k.kind == kind) return k;
    throw DbError(QStringLiteral("到期提醒类别%1没有登记！").arg(int(kind)));
}

std::optional<int> ParseDays(const QString& text) {
    // Only a text of length zero counts as 0; one of blanks is trimmed to nothing, fails in toInt
    // and gives nullopt. A sign is accepted, so "-3" gives a last day before today.
    if (text.isEmpty()) return 0;
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QDate DueCutOff(int days, const QDate& today) {
    // Keep the bound within the years both databases store.
    static const QDate first(1900, 1, 1);
    static const QDate last(9998, 12, 31);
    const QDate d = today.addDays(days);
    // An addition that leaves the range of QDate gives an invalid date, which takes the upper
    // bound. The bound stops a year short of 9999, so the day after it, 9999-01-01, still has a
    // four-digit year.
    if (!d.isValid() || d > last) return last;
    return d < first ? first : d;
}

int CountUnhandledDue(DueKind kind, const QDate& lastDay) {
    const DueKindInfo& k = dueKindInfo(kind);
    Query q;
    q.sql(QStringLiteral("select count(*) as expr1000 from %1 where sfcl= :sfcl and %2< :dqrq ")
              .arg(k.table, k.dueColumn))
        .bind(QStringLiteral("sfcl"), QStringLiteral("否"))
        .bind(QStringLiteral("dqrq"), dayAfter(lastDay));
    // The scope adds its condition to the where clause above, so it has to come after sql() and
    // before open().
    Search::AppendFleetScope(q);
    q.open();
    return int(q.integer(QStringLiteral("expr1000")));
}

void RunDueReminders(TGlobal& settings, const QDate& today,
                     const std::function<void(const DueNotice&)>& show) {
    // ParseDays would read an empty setting as 0 without storing it; going through nullopt gets
    // "0" written back for this case too.
    std::optional<int> days = settings.str_tqs.isEmpty() ? std::nullopt : ParseDays(settings.str_tqs);
    if (!days) {
        settings.str_tqs = QStringLiteral("0");
        days = 0;
    }
    const QDate lastDay = DueCutOff(*days, today);
    for (const DueKindInfo& k : DueKinds()) {
        // A kind without a slide-in name has a tab on the screen but is not even counted here.
        if (k.popupName.isEmpty()) continue;
        const int n = CountUnhandledDue(k.kind, lastDay);
        if (n <= 0) continue;
        DueNotice notice{k.kind, n, k.popupName, k.popupTitle,
                         k.popupTextHead + QString::number(n) + k.popupTextTail + QStringLiteral("\r\n\r\n")};
        try {
            show(notice);
        } catch (...) {
            // A slide-in that cannot be shown does not stop the others.
        }
    }
}

void OpenDueList(Query& q, DueKind kind, const QDate& lastDay, const QString& fleetBox,
                 const QString& handledBox) {
    const DueKindInfo& k = dueKindInfo(kind);
    q.sql(QStringLiteral("select * from %1 where %2< :dqrq ").arg(k.table, k.dueColumn))
        .bind(QStringLiteral("dqrq"), dayAfter(lastDay));
    if (fleetBox != kAllFleets) q.add(QStringLiteral(" and sscd= :sscd ")).bind(QStringLiteral("sscd"), fleetBox);
    if (!handledBox.isEmpty()) q.add(QStringLiteral(" and sfcl= :sfcl ")).bind(QStringLiteral("sfcl"), handledBox);
    // The iid settles the order of rows that share the same sort value, so the list keeps its
    // order when it is read again.
    q.add(QStringLiteral(" order by %1, iid ").arg(k.orderColumn));
    q.open();
}

void SetDueHandled(DueKind kind, qint64 iid, bool handled) {
    Query q;
    q.sql(QStringLiteral("update %1 set sfcl= :sfcl where iid= :iid ").arg(dueKindInfo(kind).table))
        .bind(QStringLiteral("sfcl"), handled ? QStringLiteral("是") : QStringLiteral("否"))
        .bind(QStringLiteral("iid"), iid)
        .exec();
}

QString DueHandleQuestion(DueKind kind, const Query& current, bool cancel) {
    const DueKindInfo& k = dueKindInfo(kind);
    // Cancelling asks with one wording and the field dqrq for any kind; handling uses the wording
    // and field the kind registered.
    const QString prefix = cancel ? QStringLiteral("您确定要取消处理到期日期为：") : k.questionPrefix;
    const QString field = cancel ? QStringLiteral("dqrq") : k.questionField;
    return prefix + Fmt::cell(current.value(field)) + QStringLiteral("记录吗？");
}
