/*
 * Builds the filtered expense searches over cl_xhmxb and copies one vehicle's expense rows into
 * the print buffer. Both search plans come from one helper, so they share their filter pieces and
 * differ in the SQL before and after them. The print path converts its date texts first, then
 * reads the ledger and writes the buffer in a transaction on the local database.
 */
#include "records/expenses.h"

#include "core/formats.h"
#include "core/inputerror.h"
#include "core/query.h"
#include "core/report/reportdata.h"
#include "core/search.h"

namespace Expenses {

namespace {

const QString kExpense = QStringLiteral("支出");

// The head has to end inside a where clause, since the category piece and the srbz condition
// append text starting with " and". Grouping and ordering belong in the tail, behind the
// conditions. The numbers 0 to 4 are box positions in the window that uses the plan.
Search::Plan over(const QString& head, const QString& tail) {
    Search::Plan s;
    s.head = head;
    Search::Piece category;
    category.box = 4;
    category.condition = QStringLiteral(" and fylb like :fylb ");
    category.params = {QStringLiteral("fylb")};
    category.match = Search::Match::Contains;
    s.pieces = {Search::PlatePiece(0, Search::Match::Contains), Search::FleetPiece(1), Search::DateFrom(2, QStringLiteral("fsrq")),
                Search::DateTo(3, QStringLiteral("fsrq")), category};
    s.extra = [](Query& q, const QStringList&) { q.add(QStringLiteral(" and srbz= :srbz ")).bind(QStringLiteral("srbz"), kExpense); };
    s.tail = tail;
    return s;
}

QDateTime requireDateTime(const QString& text) {
    QDateTime dt;
    if (!Fmt::parseDateTime(text, &dt)) throw InputError{QStringLiteral("“%1”不是正确的日期！").arg(text)};
    return dt;
}

}  // namespace

Search::Plan SummarySearch() {
    return over(QStringLiteral("select cphm, fylb, sum(je) as expr1001 from cl_xhmxb where 1=1 "),
                QStringLiteral(" group by cphm, fylb order by cphm "));
}

Search::Plan DetailSearch() {
    return over(QStringLiteral("select * from cl_xhmxb where 1=1 "), QStringLiteral(" order by cphm, fylb, iid "));
}

void FillDetailPrint(const QString& plate, const QString& fleet, const QString& fromText, const QString& toText) {
    const QDateTime from = requireDateTime(fromText);
    // Exclusive upper bound: the query compares with fsrq< :rq1.
    const QDateTime to = Search::UpTo(toText);
    Query rows;
    rows.sql(QStringLiteral("select * from cl_xhmxb where fsrq>= :rq0 and fsrq< :rq1 and cphm= :cphm and srbz= :srbz "
                            "order by fsrq, iid"))
        .bind(QStringLiteral("rq0"), from)
        .bind(QStringLiteral("rq1"), to)
        .bind(QStringLiteral("cphm"), plate)
        .bind(QStringLiteral("srbz"), kExpense)
        .open();
    Transaction tx(kLocalDb);
    PrintBuffer::start(plate, fleet);
    // One order per day: rows of one day with different times of day print once.
    QString lastDay;
    int ixh = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString day = Fmt::date(rows.date(QStringLiteral("fsrq")));
        // Comparing with the previous row is enough because the query sorts by fsrq, which puts
        // rows of one day next to each other. Two rows on 3 May and one on 4 May give two orders
        // and three items; ixh runs 1, 2, 3 across both orders and does not restart.
        if (day != lastDay) {
            PrintBuffer::addOrder(day, plate);
            lastDay = day;
        }
        PrintBuffer::Item item;
        item.orderNo = day;
        item.spmc = rows.str(QStringLiteral("fylb"));
        item.xhgg = item.spmc;
        item.sl = QStringLiteral("0");
        item.dj = QStringLiteral("0");
        item.je = QString::number(rows.num(QStringLiteral("je")), 'f', 2);
        item.ixh = ++ixh;
        item.jsygz = QStringLiteral("0");
        PrintBuffer::addItem(item);
    }
    tx.commit();
}

}  // namespace Expenses
