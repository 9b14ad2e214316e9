#include "transport/tripcosts.h"

#include "core/db/database.h"
#include "core/db/dialect.h"
#include "core/formats.h"
#include "core/listconditions.h"
#include "core/tablewrite.h"

namespace TripCosts {

namespace {

using Search::Match;

// Per kind: its summary column and the sum it adds up.
struct SumSource {
    Kind kind;
    const char* column;
};
const SumSource kSums[] = {{Kind::Fuel, "jyje"},    {Kind::Toll, "glje"},   {Kind::OtherFee, "qtje"},
                           {Kind::Tyre, "hltje"},   {Kind::Repair, "wxje"}, {Kind::Wash, "xcje"}};

}  // namespace

TripSums CostsOfTrip(const QString& wydjh, const QString& connection) {
    QStringList parts;
    for (const SumSource& s : kSums)
        parts << QStringLiteral("(select sum(%1) from %2 where wydjh= :w%3) as %3")
                     .arg(Info(s.kind).amountColumn, Info(s.kind).table, QString::fromLatin1(s.column));
    Query q(connection);
    q.sql(QStringLiteral("select ") + parts.join(QStringLiteral(", ")));
    for (const SumSource& s : kSums) q.bind(QStringLiteral("w") + QString::fromLatin1(s.column), wydjh);
    q.open();
    return {q.num(QStringLiteral("jyje")), q.num(QStringLiteral("glje")), q.num(QStringLiteral("qtje")),
            q.num(QStringLiteral("hltje")), q.num(QStringLiteral("wxje")), q.num(QStringLiteral("xcje"))};
}

namespace {

// The summary's columns in the work table's order, as BuildSummary selects them.
const QStringList kSummaryColumns = {
    QStringLiteral("wydjh"), QStringLiteral("cphm"), QStringLiteral("jsy"),   QStringLiteral("hwmc"),
    QStringLiteral("ksdm"),  QStringLiteral("jsdm"), QStringLiteral("sscd"),  QStringLiteral("drq"),
    QStringLiteral("ysje"),  QStringLiteral("jsygz"), QStringLiteral("gzje"), QStringLiteral("fpje"),
    QStringLiteral("xhdd"),  QStringLiteral("ysxz"), QStringLiteral("yssl"),  QStringLiteral("ysdj"),
    QStringLiteral("khmc"),  QStringLiteral("cfsj"), QStringLiteral("fhsj"),  QStringLiteral("jyje"),
    QStringLiteral("glje"),  QStringLiteral("qtje"), QStringLiteral("hltje"), QStringLiteral("wxje"),
    QStringLiteral("xcje")};

}  // namespace

namespace {

// The trips of a summary: the conditions after " where ". The plate matches anywhere; with
// no plate typed, every trip that has one, as the empty pattern selects them, without the
// pattern match (on SQLite a function call, which makes the work table's refill journal
// every page it rewrites).
void addSummaryConditions(Query& q, const SummaryFilter& f) {
    if (f.cphm.isEmpty()) {
        q.add(QStringLiteral("t.cphm is not null "));
    } else {
        q.add(QStringLiteral("t.cphm like :cphm "));
        q.bind(QStringLiteral("cphm"), Search::Pattern(f.cphm, Match::Contains));
    }
    Search::Conditions c{&q};
    c.text(QStringLiteral(" and t.jsy like :jsy "), QStringLiteral("jsy"), f.jsy, Match::Prefix);
    c.date(QStringLiteral(" and t.drq>= :rq0 "), QStringLiteral("rq0"), f.from);
    c.dateTo(QStringLiteral("t.drq"), QStringLiteral("rq1"), f.to);
    c.text(QStringLiteral(" and t.hwmc like :hwmc "), QStringLiteral("hwmc"), f.hwmc, Match::Contains);
    c.text(QStringLiteral(" and t.jsdm like :jsdm "), QStringLiteral("jsdm"), f.jsdm, Match::Contains);
    const QString fleet = Search::FleetCondition(f.sscd);
    if (!fleet.isEmpty()) c.add(QStringLiteral(" and t.sscd= :sscd "), QStringLiteral("sscd"), fleet);
}

}  // namespace

namespace {

// A stretch of the summary's trips in number order: the numbers after `after` (null: from
// the first) up to and with `upTo` (null: to the last); or the trips without a number.
struct TripRange {
    QVariant after, upTo;
    bool withoutNumber = false;
    bool anyNumberless = false;   // trips without a number are selected apart: leave them out
};

// The trips' summary statement, over the trips of `range` only. Each backend sums only the
// costs of the stretch: where it sums whole tables, the cost rows are limited to the same
// numbers.
void buildSummary(Query& q, const SummaryFilter& f, const TripRange& range) {
    for (const QString* d : {&f.from, &f.to})
        if (!d->trimmed().isEmpty()) Fmt::requireDate(d->trimmed());
    QStringList keys, costKeys;   // the conditions on the trip number, for the trips and for the costs
    if (range.withoutNumber) {
        keys << QStringLiteral("t.djh is null");
        costKeys << QStringLiteral("wydjh is null");
    } else {
        if (range.after.isValid()) {
            keys << QStringLiteral("t.djh > :tripfrom");
            costKeys << QStringLiteral("wydjh > :costfrom%1");
        }
        if (range.upTo.isValid()) {
            keys << QStringLiteral("t.djh <= :tripto");
            costKeys << QStringLiteral("wydjh <= :costto%1");
        }
        if (keys.isEmpty() && range.anyNumberless) keys << QStringLiteral("t.djh is not null");
    }
    // The cost rows of the stretch, each kind named in a "with" clause that the sums read
    // (where the backend sums whole tables; one that reads each trip's costs by its number
    // reads only the stretch's anyway).
    const DbKind kind = Database::kind(q.connection());
    const bool narrow = !costKeys.isEmpty() && !Dialect::detailSumsByKey(kind);
    QList<Dialect::DetailSum> costs;
    QStringList stretch;
    for (const SumSource& s : kSums) {
        const KindInfo& k = Info(s.kind);
        QString table = k.table;
        if (narrow) {
            const QString at = QString::number(stretch.size());
            table = QStringLiteral("costs") + at;
            const QString where = QString(costKeys.join(QStringLiteral(" and "))).replace(QStringLiteral("%1"), at);
            stretch << QStringLiteral("%1 as (select wydjh, %2 from %3 where %4)").arg(table, k.amountColumn, k.table, where);
        }
        costs.append({table, k.amountColumn, QStringLiteral("wydjh"), QString::fromLatin1(s.column)});
    }
    const int n = int(stretch.size());
    const Dialect::DetailSumSql sums = Dialect::detailSums(costs, QStringLiteral("t.djh"), kind);
    q.sql((stretch.isEmpty() ? QString() : QStringLiteral("with ") + stretch.join(QStringLiteral(", ")) + u' ') +
          QStringLiteral("select t.djh as wydjh, t.cphm, t.jsy, t.hwmc, t.ksdm, t.jsdm, t.sscd, t.drq, "
                         "coalesce(t.je, 0) as ysje, coalesce(t.jsygz, 0) as jsygz, coalesce(t.jsygz, 0) as gzje, "
                         "coalesce(t.fpje, 0) as fpje, t.xhdd, t.yfxz as ysxz, coalesce(t.sl, 0) as yssl, "
                         "coalesce(t.dj, 0) as ysdj, t.khmc, coalesce(t.fcrq, '') || ' ' || coalesce(t.fcsj, '') as cfsj, "
                         "coalesce(t.fhrq, '') || ' ' || coalesce(t.fhsj, '') as fhsj, ") +
          sums.columns + QStringLiteral(" from cl_ysb t") + sums.joins + QStringLiteral(" where "));
    addSummaryConditions(q, f);
    for (const QString& key : keys) q.add(QStringLiteral(" and ") + key + u' ');
    for (int i = 0; i < n; ++i) {
        if (range.after.isValid()) q.bind(QStringLiteral("costfrom%1").arg(i), range.after);
        if (range.upTo.isValid()) q.bind(QStringLiteral("costto%1").arg(i), range.upTo);
    }
    if (range.after.isValid()) q.bind(QStringLiteral("tripfrom"), range.after);
    if (range.upTo.isValid()) q.bind(QStringLiteral("tripto"), range.upTo);
    q.add(QStringLiteral(" order by t.djh "));
}

// The summary in steps of about this many trips: the bar moves with each step.
int summaryStep(int trips) {
    constexpr int kSteps = 20, kLeast = 2000;
    return std::max(kLeast, (trips + kSteps - 1) / kSteps);
}

}  // namespace

void BuildSummary(Query& q, const SummaryFilter& f) { buildSummary(q, f, {}); }

int FillSummary(const SummaryFilter& f, const std::function<void(int, int)>& progress, int tripsPerStep) {
    Query whole;
    BuildSummary(whole, f);   // a bad date stops here, before the work table is touched
    // The numbers of the trips to be summed first (without the sums): the summary then runs
    // in stretches of consecutive numbers, each one statement, and the bar moves with them.
    Query numbers;
    numbers.sql(QStringLiteral("select t.djh from cl_ysb t where "));
    addSummaryConditions(numbers, f);
    numbers.add(QStringLiteral(" order by t.djh ")).open();
    const RowStore& keys = numbers.rows();
    const int total = keys.rowCount();
    if (progress) progress(0, total);
    // Trips without a number sort at one end, as the backend orders them.
    int first = 0, end = total;
    while (first < end && keys.isNull(first, 0)) ++first;
    while (end > first && keys.isNull(end - 1, 0)) --end;
    const bool numberless = first > 0 || end < total;
    const int step = tripsPerStep > 0 ? tripsPerStep : summaryStep(total);
    QList<Query> parts;
    const auto add = [&](const TripRange& range) {
        parts.append(Query());
        buildSummary(parts.last(), f, range);
    };
    if (first > 0) add({{}, {}, true});
    for (int at = first; at < end; at += step) {
        TripRange range;
        range.anyNumberless = numberless;
        if (at > first) range.after = keys.value(at - 1, 0);
        if (at + step < end) range.upTo = keys.value(at + step - 1, 0);
        add(range);
    }
    if (end < total) add({{}, {}, true});
    if (parts.isEmpty()) parts.append(whole);
    // The ETC column and the profit are the work table's own (computed from the sums).
    const int written = RefillLocalTable(QStringLiteral("cl_ysjeb"), kSummaryColumns, parts, [&](int rows) {
        if (progress) progress(std::min(rows, total), total);
    });
    if (progress) progress(written, std::max(written, total));
    return written;
}

}  // namespace TripCosts
