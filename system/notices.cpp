#include "system/notices.h"

#include "core/formats.h"
#include "core/guard.h"
#include "core/query.h"
#include "core/textlimits.h"

#include <QDateTime>

namespace {

// Seconds only: both databases keep the same value.
QDateTime nowToTheSecond() {
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

Query& bindNotice(Query& q, const Notice& n) {
    const QDateTime now = nowToTheSecond();
    return q.bind(QStringLiteral("gbnr"), n.text)
        .bind(QStringLiteral("drq"), now.date())
        .bind(QStringLiteral("rq"), now)
        .bind(QStringLiteral("fjr"), n.sender)
        .bind(QStringLiteral("bz1"), n.title)
        .bind(QStringLiteral("bz2"), QString(""))
        .bind(QStringLiteral("bz3"), QString(""));
}

}  // namespace

QString CheckNotice(const Notice& n) {
    if (n.title.isEmpty()) return QStringLiteral("标题不能为空！");
    if (n.text.isEmpty()) return QStringLiteral("通知内容不能为空！");
    if (n.sender.isEmpty()) return QStringLiteral("发件人不能为空！");
    return TooLongMessage(QStringLiteral("cl_gbb"), {{QStringLiteral("bz1"), QStringLiteral("通知标题"), n.title},
                                                    {QStringLiteral("fjr"), QStringLiteral("发件人"), n.sender}});
}

void AddNotice(const Notice& n) {
    Query q;
    q.sql(QStringLiteral("insert into cl_gbb(gbnr,drq,rq,fjr,bz1,bz2,bz3)"
                         " values(:gbnr,:drq,:rq,:fjr,:bz1,:bz2,:bz3)"));
    bindNotice(q, n).exec();
}

void UpdateNotice(qint64 iid, const Notice& n) {
    Query q;
    q.sql(QStringLiteral("update cl_gbb set gbnr= :gbnr,drq= :drq,rq= :rq,fjr= :fjr,bz1= :bz1,bz2= :bz2,bz3= :bz3"
                         " where iid= :iid "));
    bindNotice(q, n).bind(QStringLiteral("iid"), iid);
    if (q.exec() == 0) throw DbError(QStringLiteral("该通知已被删除，无法修改！"));
}

void DeleteNotice(qint64 iid) {
    Query().sql(QStringLiteral("delete from cl_gbb where iid= :iid ")).bind(QStringLiteral("iid"), iid).exec();
}

void DeleteAllNotices() { Query().sql(QStringLiteral("delete from cl_gbb")).exec(); }

void OpenAllNotices(Query& q) { q.sql(QStringLiteral("select * from cl_gbb  order by iid ")).open(); }

void OpenNotices(Query& q, const NoticeFilter& f) {
    q.sql(QStringLiteral("select * from cl_gbb where bz1 like :bz1 "))
        .bind(QStringLiteral("bz1"), QStringLiteral("%") + Dialect::likeLiteral(f.title) + QStringLiteral("%"));
    if (!f.from.isEmpty()) q.add(QStringLiteral(" and drq>= :rq0 ")).bind(QStringLiteral("rq0"), Fmt::requireDate(f.from));
    if (!f.to.isEmpty()) q.add(QStringLiteral(" and drq<= :rq1 ")).bind(QStringLiteral("rq1"), Fmt::requireDate(f.to));
    if (!f.sender.isEmpty()) q.add(QStringLiteral(" and fjr= :fjr ")).bind(QStringLiteral("fjr"), f.sender);
    q.add(QStringLiteral(" order by iid "));
    q.open();
}

QStringList NoticeSenders() {
    Query q;
    q.sql(QStringLiteral("select * from cl_ygb order by iid ")).open();
    QStringList names;
    for (q.first(); !q.eof(); q.next()) names << q.str(QStringLiteral("ygxm"));
    return names;
}
