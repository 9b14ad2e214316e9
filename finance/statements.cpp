#include "finance/statements.h"

#include "core/database.h"
#include "core/formats.h"
#include "core/inputerror.h"
#include "core/helpers.h"
#include "core/money.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "finance/cashbook.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Statements {

namespace {

const QString kLines = QStringLiteral("x_cwmxb");
const QString kSummaries = QStringLiteral("x_cwhzb");

double R2(double x) { return RoundTo(2, x); }

QDateTime startOf(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// The month window of a date within the period: from the month's first day (or the period's
// start) up to, not including, the next month's first day (or the day after the period).
struct Window {
    QDateTime from, until;
    bool contains(const QDateTime& t) const { return t >= from && t < until; }
};
Window windowOf(const QDateTime& d, const QDate& p0, const QDate& p1) {
    const QDate first(d.date().year(), d.date().month(), 1);
    return {startOf(std::max(first, p0)), startOf(std::min(first.addMonths(1), p1.addDays(1)))};
}

bool sameMonth(const QDateTime& a, const QDateTime& b) {
    return a.date().year() == b.date().year() && a.date().month() == b.date().month();
}

// Builds the lines in sections: 0 opening, 1 the months with transport (each line at its
// date, a subtotal at its window's end, ties in insertion order), 2 receipts of months
// without transport, 3 receipts after the last transport month, 4 total.
class Builder {
public:
    explicit Builder(const Input& in) : m_in(in) {}

    Statement run();

private:
    struct Placed {
        int section;
        QDateTime key;
        int seq;
        Line line;
    };
    void add(int section, const QDateTime& key, Line line) {
        m_lines.push_back({section, key, int(m_lines.size()), std::move(line)});
    }
    void addReceipt(const Receipt& r, int section, bool late) {
        Line l;
        l.strdrq = Fmt::dateTime(r.djrq);
        l.drq = r.djrq;
        l.spmc = late ? kPaidLate : kPaid;
        l.yfkje = R2(r.hkje);
        l.bzsm = late ? r.zy + QStringLiteral("(") + kLateNote + QStringLiteral(")") : r.zy;
        l.sortDate = r.djrq;
        m_received = Money::exact(m_received + *l.yfkje);
        add(section, r.djrq, std::move(l));
    }
    // Places the receipts not yet placed that `take` accepts, in `receipts`' order.
    template <class Take>
    void place(const std::vector<const Receipt*>& receipts, Take take, int section, bool late) {
        for (const Receipt* r : receipts) {
            if (m_placed.contains(r->iid) || !take(*r)) continue;
            m_placed.insert(r->iid);
            addReceipt(*r, section, late);
        }
    }
    // The receipts of a month window and its subtotal (placed at `key`).
    void closeMonth(const Window& w, const QDateTime& key) {
        place(m_byNumber, [&](const Receipt& r) { return w.contains(r.djrq); }, 1, false);
        double freight = 0, received = 0;
        // The orders are in date order: those of the window follow one another.
        auto o = std::lower_bound(m_orders.begin(), m_orders.end(), w.from,
                                  [](const Order* a, const QDateTime& t) { return a->drq < t; });
        for (; o != m_orders.end() && (*o)->drq < w.until; ++o) freight = Money::exact(freight + (*o)->je);
        for (const Receipt& r : m_in.receipts)
            if (w.contains(r.djrq)) received = Money::exact(received + r.hkje);
        Line l;
        l.strdrq = kSubtotal;
        l.je = R2(freight);
        l.yfkje = R2(received);
        l.sortDate = key;
        m_subtotalFreight = Money::exact(m_subtotalFreight + *l.je);
        add(1, key, std::move(l));
    }

    const Input& m_in;
    std::vector<Placed> m_lines;
    std::vector<const Order*> m_orders;
    std::vector<const Receipt*> m_byNumber;   // zddh order
    std::vector<const Receipt*> m_byDate;     // djrq order
    QSet<qint64> m_placed;
    double m_subtotalFreight = 0;
    double m_received = 0;
};

Statement Builder::run() {
    const QDate p0 = m_in.from, p1 = m_in.to;
    const QDateTime periodStart = startOf(p0), periodEnd = startOf(p1.addDays(1));
    auto inPeriod = [&](const QDateTime& t) { return t >= periodStart && t < periodEnd; };
    for (const Order& o : m_in.orders)
        if (inPeriod(o.drq)) m_orders.push_back(&o);
    std::stable_sort(m_orders.begin(), m_orders.end(), [](const Order* a, const Order* b) {
        if (a->drq != b->drq) return a->drq < b->drq;
        if (a->djh != b->djh) return a->djh < b->djh;
        return a->iid < b->iid;
    });
    for (const Receipt& r : m_in.receipts)
        if (inPeriod(r.djrq)) m_byNumber.push_back(&r);
    m_byDate = m_byNumber;
    std::stable_sort(m_byNumber.begin(), m_byNumber.end(), [](const Receipt* a, const Receipt* b) {
        if (a->zddh != b->zddh) return a->zddh < b->zddh;
        return a->iid < b->iid;
    });
    std::stable_sort(m_byDate.begin(), m_byDate.end(), [](const Receipt* a, const Receipt* b) {
        if (a->djrq != b->djrq) return a->djrq < b->djrq;
        return a->iid < b->iid;
    });

    // Opening line: what was charged and paid before the period.
    const double f0 = R2(m_in.freightBefore);
    const double r0 = R2(m_in.receiptsBefore);
    Line opening;
    opening.strdrq = kOpening;
    opening.je = f0;
    opening.yfkje = r0;
    opening.qkje = Money::exact(f0 - r0);
    if (*opening.qkje < 0) {
        opening.ye = -*opening.qkje;
        opening.qkje = 0.0;
    }
    const double openingOwed = R2(*opening.qkje);
    const double openingCredit = opening.ye.value_or(0);
    add(0, {}, opening);

    // The orders month by month; a new month closes the one before.
    const Order* last = nullptr;
    for (const Order* o : m_orders) {
        if (last && !sameMonth(o->drq, last->drq)) {
            const Window w = windowOf(last->drq, p0, p1);
            closeMonth(w, w.until);
        }
        Line l;
        l.strdrq = Fmt::dateTime(o->drq);
        l.drq = o->drq;
        l.djh = o->cphm;
        l.spmc = o->ksdm;
        l.xhgg = o->jsdm;
        l.je = o->je;
        l.bzsm = o->bzsm;
        l.sortDate = o->drq;
        add(1, o->drq, std::move(l));
        last = o;
    }
    // Receipts before the last transport month that no month took.
    if (last) {
        const QDateTime lastStart = windowOf(last->drq, p0, p1).from;
        place(m_byDate, [&](const Receipt& r) { return r.djrq < lastStart; }, 2, true);
    }
    // The last transport month: its receipts now, those after it later, its subtotal at the
    // end of the period.
    std::optional<Window> lastWindow;
    if (last) {
        lastWindow = windowOf(last->drq, p0, p1);
        place(m_byNumber, [&](const Receipt& r) { return lastWindow->contains(r.djrq); }, 1, false);
    }
    place(m_byNumber, [](const Receipt&) { return true; }, 3, false);
    closeMonth(lastWindow.value_or(Window{periodEnd, periodEnd}), periodEnd);

    const double ft = R2(m_subtotalFreight);
    const double rt = R2(m_received);
    const double closing = Money::exact(openingOwed + ft - rt - openingCredit);
    Line total;
    total.strdrq = kTotal;
    total.je = ft;
    total.yfkje = rt;
    total.qkje = closing;
    if (closing < 0) {
        total.ye = -closing;
        total.qkje = 0.0;
    }
    add(4, {}, total);

    std::stable_sort(m_lines.begin(), m_lines.end(), [](const Placed& a, const Placed& b) {
        if (a.section != b.section) return a.section < b.section;
        if (a.section == 1 && a.key != b.key) return a.key < b.key;
        return a.seq < b.seq;
    });
    Statement s;
    for (Placed& p : m_lines) s.lines.push_back(std::move(p.line));
    Summary& sum = s.summary;
    sum.khmc = m_in.customer;
    sum.lxr = m_in.contact;
    sum.lxdh = m_in.phone;
    sum.ksrq = p0;
    sum.jsrq = p1;
    sum.sqje = openingOwed;
    sum.bqxsje = ft;
    sum.bqfkje = rt;
    sum.bqjyje = closing;
    return s;
}

// The lines and the summaries of statements into the work tables, emptied first, in one
// transaction that commit() ends. The lines are written while the next statements are made.
class WorkWriter {
public:
    WorkWriter()
        : m_today(startOf(QDate::currentDate())), m_lines(m_out.table(kLines, kLineColumns)),
          m_summaries(m_out.table(kSummaries, kSummaryColumns)) {
        m_out.clear(kLines);
        m_out.clear(kSummaries);
    }
    // The statement's lines are written by the writer, which takes them over.
    void write(Statement&& s) {
        const Summary& m = s.summary;
        const QDateTime p0 = startOf(m.ksrq), p1 = startOf(m.jsrq);
        const qsizetype rows = qsizetype(s.lines.size());
        m_out.addMade(
            [lines = std::move(s.lines), khmc = m.khmc, p0, p1, table = m_lines](const WorkTablesWriter::RowSink& row) {
                for (const Line& l : lines)
                    row(table)
                        .text(khmc)
                        .text(khmc)
                        .dateTime(l.drq)
                        .text(l.strdrq)
                        .text(l.djh)
                        .text(l.spmc)
                        .text(l.xhgg)
                        .text(QString())
                        .number(l.je)
                        .number(l.yfkje)
                        .number(l.qkje)
                        .number(l.ye)
                        .text(l.bzsm)
                        .dateTime(p0)
                        .dateTime(p1)
                        .dateTime(l.sortDate);
            },
            rows);
        m_summaryRows.push_back(m);
    }
    void commit() {
        const qsizetype rows = qsizetype(m_summaryRows.size());
        m_out.addMade(
            [summaries = std::move(m_summaryRows), today = m_today, user = m_user,
             table = m_summaries](const WorkTablesWriter::RowSink& row) {
                for (const Summary& m : summaries)
                    row(table)
                        .text(m.khmc)
                        .text(m.khmc)
                        .text(m.lxr)
                        .text(m.lxdh)
                        .text(QString())
                        .dateTime(startOf(m.ksrq))
                        .dateTime(startOf(m.jsrq))
                        .number(m.sqje)
                        .number(m.bqxsje)
                        .number(m.bqfkje)
                        .number(m.bqjyje)
                        .dateTime(today)
                        .text(user)
                        .text(QString())
                        .text(QString())
                        .number(m.sqye)
                        .number(m.ye);
            },
            rows);
        m_summaryRows.clear();
        m_out.commit();
    }

private:
    inline static const QStringList kLineColumns = {
        QStringLiteral("khbh"), QStringLiteral("khmc"), QStringLiteral("drq"),  QStringLiteral("strdrq"),
        QStringLiteral("djh"),  QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("dw"),
        QStringLiteral("je"),   QStringLiteral("yfkje"), QStringLiteral("qkje"), QStringLiteral("ye"),
        QStringLiteral("bzsm"), QStringLiteral("ksrq"), QStringLiteral("jsrq"), QStringLiteral("pxdrq")};
    inline static const QStringList kSummaryColumns = {
        QStringLiteral("khbh"),  QStringLiteral("khmc"),   QStringLiteral("lxr"),    QStringLiteral("lxdh"),
        QStringLiteral("czhm"),  QStringLiteral("ksrq"),   QStringLiteral("jsrq"),   QStringLiteral("sqje"),
        QStringLiteral("bqxsje"), QStringLiteral("bqfkje"), QStringLiteral("bqjyje"), QStringLiteral("dzrq"),
        QStringLiteral("zdr"),   QStringLiteral("zdjh"),   QStringLiteral("bzsm"),   QStringLiteral("sqye"),
        QStringLiteral("ye")};
    WorkTablesWriter m_out;
    QDateTime m_today;
    QString m_user = SessionUserName;
    int m_lines;
    int m_summaries;
    std::vector<Summary> m_summaryRows;
};

void clearWork() {
    Query(kLocalDb).sql(QStringLiteral("delete from x_cwmxb")).exec();
    Query(kLocalDb).sql(QStringLiteral("delete from x_cwhzb")).exec();
}

// The orders and receipts of the period, and the sums before it, for one customer (`one`)
// or for every customer; keyed by customer name.
struct Rows {
    QHash<QString, Input> byName;
};

// The rows of an open query by customer, ordered by customer: `add` is given the input of
// each customer and the range [first, end) of its rows, so that it can make room for them
// at once. The name is made into a text once per customer, not once per row.
template <typename Add>
void eachByCustomer(Rows& rows, const Query& q, Add add) {
    const int khmc = q.fieldIndex(QStringLiteral("khmc"));
    for (int first = 0; first < q.rowCount();) {
        const QString name = q.valueAt(first, khmc).toString();
        int end = first + 1;
        // A name that is not stored as text (a null) is keyed as its text, like the rest.
        while (end < q.rowCount() &&
               (q.rows().textIs(end, khmc, name) || q.valueAt(end, khmc).toString() == name))
            ++end;
        add(rows.byName[name], first, end);
        first = end;
    }
}

// A text field read row after row: a text equal to the one before (the same vehicle or
// route on a customer's next order) shares it instead of being made again.
class TextField {
public:
    TextField(const Query& q, int column) : m_q(q), m_column(column) {}
    QString at(int row) {
        if (m_lastIsText && m_q.rows().textIs(row, m_column, m_last)) return m_last;
        m_last = m_q.valueAt(row, m_column).toString();
        m_lastIsText = m_q.rows().textIs(row, m_column, m_last);   // false for a null
        return m_last;
    }

private:
    const Query& m_q;
    int m_column;
    QString m_last;
    bool m_lastIsText = false;   // m_last was read from a text, not from a null
};

// A date field read row after row: the dates already made are kept by their wall clock,
// since making a local date-time costs far more than finding it again.
class DateField {
public:
    DateField(const Query& q, int column) : m_q(q), m_column(column) {}
    QDateTime at(int row) {
        double ms = 0;
        if (!m_q.rows().wallClockMs(row, m_column, &ms)) return m_q.valueAt(row, m_column).toDateTime();
        const auto it = m_seen.constFind(qint64(ms));
        if (it != m_seen.constEnd()) return *it;
        if (m_seen.size() >= kKept) m_seen.clear();
        return *m_seen.insert(qint64(ms), m_q.valueAt(row, m_column).toDateTime());
    }

private:
    static constexpr qsizetype kKept = 4096;
    const Query& m_q;
    int m_column;
    QHash<qint64, QDateTime> m_seen;
};

void readRows(Rows& rows, const QDate& from, const QDate& to, const QString* one) {
    const QDateTime p0 = startOf(from), end = startOf(to.addDays(1));
    const QString who = one ? QStringLiteral(" and khmc= :khmc ") : QString();
    auto bindWho = [&](Query& q) -> Query& {
        if (one) q.bind(QStringLiteral("khmc"), *one);
        return q;
    };
    const QString receipt = Cashbook::KindText(Cashbook::Kind::Receipt);
    Query q;
    q.sql(QStringLiteral("select khmc, sum(je) as expr1000 from cl_ysb where drq< :p0 ") + who +
          QStringLiteral(" group by khmc"))
        .bind(QStringLiteral("p0"), p0);
    bindWho(q).open();
    for (q.first(); !q.eof(); q.next()) rows.byName[q.str(QStringLiteral("khmc"))].freightBefore = q.num(QStringLiteral("expr1000"));
    q.sql(QStringLiteral("select khmc, sum(hkje) as expr1000 from dd_hkb where djrq< :p0 and bz= :bz ") + who +
          QStringLiteral(" group by khmc"))
        .bind(QStringLiteral("p0"), p0)
        .bind(QStringLiteral("bz"), receipt);
    bindWho(q).open();
    for (q.first(); !q.eof(); q.next())
        rows.byName[q.str(QStringLiteral("khmc"))].receiptsBefore = q.num(QStringLiteral("expr1000"));
    q.sql(QStringLiteral("select iid, khmc, drq, djh, je, cphm, ksdm, jsdm, bzsm from cl_ysb "
                         "where drq>= :p0 and drq< :p1 ") +
          who + QStringLiteral(" order by khmc, drq, djh, iid"))
        .bind(QStringLiteral("p0"), p0)
        .bind(QStringLiteral("p1"), end);
    bindWho(q).open();
    {
        DateField drq(q, 2);
        TextField cphm(q, 5), ksdm(q, 6), jsdm(q, 7), bzsm(q, 8);
        eachByCustomer(rows, q, [&](Input& in, int first, int end) {
            in.orders.reserve(in.orders.size() + size_t(end - first));
            for (int r = first; r < end; ++r)
                in.orders.push_back({drq.at(r), q.valueAt(r, 3).toString(), q.valueAt(r, 0).toLongLong(),
                                     q.valueAt(r, 4).toDouble(), cphm.at(r), ksdm.at(r), jsdm.at(r), bzsm.at(r)});
        });
    }
    q.sql(QStringLiteral("select iid, khmc, djrq, zddh, hkje, zy from dd_hkb where djrq>= :p0 and djrq< :p1 and bz= :bz ") +
          who + QStringLiteral(" order by khmc, zddh, iid"))
        .bind(QStringLiteral("p0"), p0)
        .bind(QStringLiteral("p1"), end)
        .bind(QStringLiteral("bz"), receipt);
    bindWho(q).open();
    DateField djrq(q, 2);
    TextField zy(q, 5);
    eachByCustomer(rows, q, [&](Input& in, int first, int end) {
        in.receipts.reserve(in.receipts.size() + size_t(end - first));
        for (int r = first; r < end; ++r)
            in.receipts.push_back(
                {djrq.at(r), q.valueAt(r, 3).toString(), q.valueAt(r, 0).toLongLong(), q.valueAt(r, 4).toDouble(), zy.at(r)});
    });
}

void fillPeriod(Input& in, const QString& name, const QDate& from, const QDate& to) {
    in.customer = name;
    in.from = from;
    in.to = to;
}

}  // namespace

Statement Compute(const Input& in) { return Builder(in).run(); }

Summary AllCustomersSummary(const Statement& s, const Input& in) {
    Summary m = s.summary;
    const double opening = Money::exact(R2(in.freightBefore) - R2(in.receiptsBefore));
    m.sqje = opening;
    if (opening < 0) {
        m.sqye = -opening;
        m.sqje = 0;
    }
    const double closing = Money::exact(opening + m.bqxsje - m.bqfkje);
    m.bqjyje = closing;
    if (closing < 0) {
        m.ye = -closing;
        m.bqjyje = 0;
    }
    return m;
}

Input ReadInput(const QString& customer, const QDate& from, const QDate& to) {
    Rows rows;
    readRows(rows, from, to, &customer);
    Input in = rows.byName.value(customer);
    fillPeriod(in, customer, from, to);
    Query unit;
    unit.sql(QStringLiteral("select lxr, tell from cl_wldwb where gsmc= :gsmc order by iid"))
        .bind(QStringLiteral("gsmc"), customer)
        .open();
    in.contact = unit.str(QStringLiteral("lxr"));
    in.phone = unit.str(QStringLiteral("tell"));
    return in;
}

std::vector<Input> ReadAllInputs(const QDate& from, const QDate& to) {
    Rows rows;
    readRows(rows, from, to, nullptr);
    Query units;
    units.sql(QStringLiteral("select gsmc, lxr, tell from cl_wldwb order by gsmc, iid")).open();
    std::vector<Input> out;
    out.reserve(size_t(units.rowCount()));
    const int gsmc = units.fieldIndex(QStringLiteral("gsmc"));
    for (units.first(); !units.eof(); units.next()) {
        const QString name = units.str(QStringLiteral("gsmc"));
        // Units come by name: the rows are moved out with the last unit of a name (two
        // units of one name each get the whole statement).
        const bool again = units.row() + 1 < units.rowCount() && units.valueAt(units.row() + 1, gsmc).toString() == name;
        Input in = again ? rows.byName.value(name) : rows.byName.take(name);
        fillPeriod(in, name, from, to);
        in.contact = units.str(QStringLiteral("lxr"));
        in.phone = units.str(QStringLiteral("tell"));
        out.push_back(std::move(in));
    }
    return out;
}

void CheckPeriod(const QString* customer, const QString& from, const QString& to, QDate* p0, QDate* p1) {
    if (customer && customer->trimmed().isEmpty()) throw InputError{QStringLiteral("客户名称不能为空！")};
    if (from.trimmed().isEmpty()) throw InputError{QStringLiteral("账期开始日期不能为空！")};
    if (to.trimmed().isEmpty()) throw InputError{QStringLiteral("账期截止日期不能为空！")};
    for (const auto& [text, out] : {std::pair{from, p0}, std::pair{to, p1}}) {
        if (!Fmt::parseDate(text.trimmed(), out)) throw InputError{QStringLiteral("“%1”不是有效的日期！").arg(text)};
    }
}

Statement BuildOne(const QString& customer, const QDate& from, const QDate& to,
                   const std::function<void(int done, int total)>& progress) {
    const Input in = ReadInput(customer, from, to);
    const int orders = int(in.orders.size());
    if (progress) progress(0, orders);
    const Statement s = Compute(in);
    if (progress) progress(orders, orders);
    WorkWriter writer;
    writer.write(Statement(s));
    writer.commit();
    return s;
}

int BuildAll(const QDate& from, const QDate& to, const std::function<void(int done, int total)>& progress) {
    WorkWriter writer;   // empties the work tables while the rows are read
    const std::vector<Input> inputs = ReadAllInputs(from, to);
    const int total = int(inputs.size());
    if (progress) progress(0, total);
    for (int i = 0; i < total; ++i) {
        Statement s = Compute(inputs[size_t(i)]);
        s.summary = AllCustomersSummary(s, inputs[size_t(i)]);
        writer.write(std::move(s));
        if (progress) progress(i + 1, total);
    }
    writer.commit();
    return total;
}

void ClearWork() {
    Transaction tx(kLocalDb);
    clearWork();
    tx.commit();
}

int WorkSummaryCount() {
    Query q(kLocalDb);
    q.sql(QStringLiteral("select count(*) as expr1000 from x_cwhzb")).open();
    return int(q.integer(QStringLiteral("expr1000")));
}

void OpenWorkLines(Query& q, const QString& customer) {
    Query next(kLocalDb);
    // yexs: the credit as the statement shows it, 0 on the total line when it has none (as printed).
    next.sql(QStringLiteral("select *, case when strdrq= :total then coalesce(ye, 0) else ye end as yexs from x_cwmxb "))
        .bind(QStringLiteral("total"), kTotal);
    if (!customer.isEmpty()) next.add(QStringLiteral("where khmc= :khmc ")).bind(QStringLiteral("khmc"), customer);
    next.add(QStringLiteral("order by iid"));
    next.open();
    q = next;
}

void OpenWorkSummaries(Query& q, Owing which) {
    Query next(kLocalDb);
    next.sql(QStringLiteral("select * from x_cwhzb "));
    if (which == Owing::Owing) next.add(QStringLiteral(" where bqjyje> 0 "));
    if (which == Owing::Settled) next.add(QStringLiteral(" where bqjyje<= 0 "));
    next.add(QStringLiteral(" order by iid"));
    next.open();
    q = next;
}

}  // namespace Statements
