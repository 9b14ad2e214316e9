/*
 * Holds the rules and SQL for notices in cl_gbb, without any widgets. One record spec serves
 * checking, inserting and updating, and one search plan serves both the list window and
 * OpenNotices, so the two routes cannot drift apart. Adding and updating turn a refusal into an
 * InputError, while CheckNotice hands the message back as text.
 */
#include "system/notices.h"

#include "core/inputerror.h"
#include "core/query.h"

#include <QDateTime>

namespace {

// Seconds only: both databases keep the same value.
QDateTime nowToTheSecond() {
    // The clock is read once so that date and time belong to the same instant; two readings around
    // midnight could pair the old day with the new time. 14:05:09.873 becomes 14:05:09.000.
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

// The keys must equal the column names in NoticeRecord(), which is how a text finds its check and
// its column.
Master::Texts textsOf(const Notice& n) {
    return {{QStringLiteral("bz1"), n.title}, {QStringLiteral("gbnr"), n.text}, {QStringLiteral("fjr"), n.sender}};
}

void refuseWith(const std::optional<Master::Refusal>& refusal) {
    if (refusal) throw InputError{refusal->message};
}

}  // namespace

Master::RecordSpec NoticeRecord() {
    using Master::Check;
    Master::RecordSpec r;
    r.table = QStringLiteral("cl_gbb");
    r.columns = {{QStringLiteral("bz1"), Master::Kind::Text, QStringLiteral("通知标题")},
                 {QStringLiteral("gbnr"), Master::Kind::Text, QStringLiteral("通知内容")},
                 {QStringLiteral("fjr"), Master::Kind::Text, QStringLiteral("发件人")}};
    r.checks = {{Check::Required, QStringLiteral("bz1"), QStringLiteral("标题不能为空！")},
                {Check::Required, QStringLiteral("gbnr"), QStringLiteral("通知内容不能为空！")},
                {Check::Required, QStringLiteral("fjr"), QStringLiteral("发件人不能为空！")}};
    // These are functions, not values, so the clock is read when they are called and not when the
    // spec is built. The date range searches on drq; the list displays rq.
    r.computed = {{QStringLiteral("drq"), [] { return QVariant(nowToTheSecond().date()); }},
                  {QStringLiteral("rq"), [] { return QVariant(nowToTheSecond()); }},
                  {QStringLiteral("bz2"), [] { return QVariant(QString("")); }},
                  {QStringLiteral("bz3"), [] { return QVariant(QString("")); }}};
    return r;
}

Search::Plan NoticeSearch() {
    Search::Plan s;
    // The condition 1=1 lets each piece start with "and", whichever pieces are used: with the
    // sender the text runs "where 1=1 and fjr= :fjr".
    s.head = QStringLiteral("select * from cl_gbb where 1=1 ");
    Search::Piece title;
    title.box = 0;
    title.condition = QStringLiteral(" and bz1 like :bz1 ");
    title.params = {QStringLiteral("bz1")};
    title.match = Search::Match::Contains;
    title.always = true;
    Search::Piece sender;
    sender.box = 3;
    sender.condition = QStringLiteral(" and fjr= :fjr ");
    sender.params = {QStringLiteral("fjr")};
    sender.bind = Search::Bind::Text;
    s.pieces = {title, Search::DateFrom(1, QStringLiteral("drq")), Search::DateTo(2, QStringLiteral("drq")), sender};
    s.tail = QStringLiteral(" order by iid ");
    return s;
}

QString CheckNotice(const Notice& n) {
    const auto refusal = Master::CheckRecord(NoticeRecord(), textsOf(n));
    return refusal ? refusal->message : QString();
}

void AddNotice(const Notice& n) { refuseWith(Master::InsertRecord(NoticeRecord(), textsOf(n))); }

void UpdateNotice(qint64 iid, const Notice& n) { refuseWith(Master::UpdateRecord(NoticeRecord(), textsOf(n), iid)); }

void DeleteNotice(qint64 iid) {
    Query().sql(QStringLiteral("delete from cl_gbb where iid= :iid ")).bind(QStringLiteral("iid"), iid).exec();
}

void DeleteAllNotices() { Query().sql(QStringLiteral("delete from cl_gbb")).exec(); }

void OpenAllNotices(Query& q) { q.sql(QStringLiteral("select * from cl_gbb  order by iid ")).open(); }

void OpenNotices(Query& q, const NoticeFilter& f) {
    // The values are matched by position, so this order must follow the box numbers 0 to 3 in
    // NoticeSearch().
    Search::Build(q, NoticeSearch(), {f.title, f.from, f.to, f.sender});
    q.open();
}

// Names come in iid order as stored, with repeated names kept.
QStringList NoticeSenders() {
    Query q;
    q.sql(QStringLiteral("select * from cl_ygb order by iid ")).open();
    QStringList names;
    for (q.first(); !q.eof(); q.next()) names << q.str(QStringLiteral("ygxm"));
    return names;
}
