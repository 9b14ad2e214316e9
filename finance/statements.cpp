#include "finance/statements.h"

#include "core/db/database.h"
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
#include <unordered_map>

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
    // A new line, made where it stays until the lines are put in order; filled in by the
    // caller before the next line is added.
    Line& add(int section, const QDateTime& key) {
        Placed& p = m_lines.emplace_back();
        p.section = section;
        p.key = key;
        p.seq = int(m_lines.size() - 1);
        return p.line;
    }
    void addReceipt(const Receipt& r, int section, bool late) {
        Line& l = add(section, r.djrq);
        l.strdrq = Fmt::dateTime(r.djrq);
        l.drq = r.djrq;
        l.spmc = late ? kPaidLate : kPaid;
        l.yfkje = R2(r.hkje);
        l.bzsm = late ? r.zy + QStringLiteral("(") + kLateNote + QStringLiteral(")") : r.zy;
        l.sortDate = r.djrq;
        m_received = Money::exact(m_received + *l.yfkje);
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
        Line& l = add(1, key);
        l.strdrq = kSubtotal;
        l.je = R2(freight);
        l.yfkje = R2(received);
        l.sortDate = key;
        m_subtotalFreight = Money::exact(m_subtotalFreight + *l.je);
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

    m_lines.reserve(m_orders.size() + m_byNumber.size() + 16);

    // Opening line: what was charged and paid before the period.
    const double f0 = R2(m_in.freightBefore);
    const double r0 = R2(m_in.receiptsBefore);
    Line& opening = add(0, {});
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

    // The orders month by month; a new month closes the one before.
    const Order* last = nullptr;
    for (const Order* o : m_orders) {
        if (last && !sameMonth(o->drq, last->drq)) {
            const Window w = windowOf(last->drq, p0, p1);
            closeMonth(w, w.until);
        }
        Line& l = add(1, o->drq);
        l.strdrq = Fmt::dateTime(o->drq);
        l.drq = o->drq;
        l.djh = o->cphm;
        l.spmc = o->ksdm;
        l.xhgg = o->jsdm;
        l.je = o->je;
        l.bzsm = o->bzsm;
        l.sortDate = o->drq;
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
    Line& total = add(4, {});
    total.strdrq = kTotal;
    total.je = ft;
    total.yfkje = rt;
    total.qkje = closing;
    if (closing < 0) {
        total.ye = -closing;
        total.qkje = 0.0;
    }

    // The lines are put in order by their places, not moved about themselves.
    std::vector<int> order(m_lines.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::sort(order.begin(), order.end(), [this](int i, int j) {
        const Placed& a = m_lines[size_t(i)];
        const Placed& b = m_lines[size_t(j)];
        if (a.section != b.section) return a.section < b.section;
        if (a.section == 1 && a.key != b.key) return a.key < b.key;
        return a.seq < b.seq;
    });
    Statement s;
    s.lines.reserve(order.size());
    for (int i : order) s.lines.push_back(std::move(m_lines[size_t(i)].line));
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
// or for every customer; keyed by customer name (an input stays where it is while others
// are added).
struct NameHash {
    size_t operator()(const QString& s) const noexcept { return qHash(s); }
};
struct Rows {
    std::unordered_map<QString, Input, NameHash> byName;
};

// The customer name of the rows of a result ordered by customer, row after row: the name is
// made into a text once per customer, not once per row.
class NameField {
public:
    explicit NameField(int column) : m_column(column) {}
    // Whether the row starts another customer than the row before (the first row always does).
    bool startsAnother(const RowStore& rows, int row) {
        // A name that is not stored as text (a null) is keyed as its text, like the rest.
        if (m_any && (rows.textIs(row, m_column, m_name) || rows.value(row, m_column).toString() == m_name)) return false;
        m_name = rows.value(row, m_column).toString();
        m_any = true;
        return true;
    }
    const QString& name() const { return m_name; }

private:
    int m_column;
    QString m_name;
    bool m_any = false;
};

// A text field read row after row: a text equal to the one before (the same vehicle or
// route on a customer's next order) shares it instead of being made again.
class TextField {
public:
    explicit TextField(int column) : m_column(column) {}
    QString at(const RowStore& rows, int row) {
        if (m_lastIsText && rows.textIs(row, m_column, m_last)) return m_last;
        m_last = rows.value(row, m_column).toString();
        m_lastIsText = rows.textIs(row, m_column, m_last);   // false for a null
        return m_last;
    }

private:
    int m_column;
    QString m_last;
    bool m_lastIsText = false;   // m_last was read from a text, not from a null
};

// A date field read row after row: the dates already made are kept by their wall clock,
// since making a local date-time costs far more than finding it again.
class DateField {
public:
    explicit DateField(int column) : m_column(column) {}
    QDateTime at(const RowStore& rows, int row) {
        double ms = 0;
        if (!rows.wallClockMs(row, m_column, &ms)) return rows.value(row, m_column).toDateTime();
        const auto it = m_seen.constFind(qint64(ms));
        if (it != m_seen.constEnd()) return *it;
        if (m_seen.size() >= kKept) m_seen.clear();
        return *m_seen.insert(qint64(ms), rows.value(row, m_column).toDateTime());
    }

private:
    static constexpr qsizetype kKept = 4096;
    int m_column;
    QHash<qint64, QDateTime> m_seen;
};

// A field as a text or a number, without a value made in between for the common kinds.
QString textOf(const RowStore& rows, int row, int column) {
    QStringView utf16;
    QLatin1String latin1;
    if (!rows.text(row, column, &utf16, &latin1)) return rows.value(row, column).toString();
    return latin1.data() ? QString::fromLatin1(latin1.data(), latin1.size())
                         : QString(reinterpret_cast<const QChar*>(utf16.data()), utf16.size());
}
double numberOf(const RowStore& rows, int row, int column) {
    double v = 0;
    return rows.number(row, column, &v) ? v : rows.value(row, column).toDouble();
}

// Rows of a long result a part at a time.
constexpr int kPartRows = 2048;

// The sums before the period and the receipts of the period.
void readSumsAndReceipts(Rows& rows, const QDate& from, const QDate& to, const QString* one) {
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
    q.sql(QStringLiteral("select iid, khmc, djrq, zddh, hkje, zy from dd_hkb where djrq>= :p0 and djrq< :p1 and bz= :bz ") +
          who + QStringLiteral(" order by khmc, zddh, iid"))
        .bind(QStringLiteral("p0"), p0)
        .bind(QStringLiteral("p1"), end)
        .bind(QStringLiteral("bz"), receipt);
    bindWho(q);
    NameField khmc(1);
    DateField djrq(2);
    TextField zy(5);
    Input* in = nullptr;
    q.openInParts(kPartRows, [&](const RowStore& part) {
        for (int r = 0; r < part.rowCount(); ++r) {
            if (khmc.startsAnother(part, r)) in = &rows.byName[khmc.name()];
            in->receipts.push_back({djrq.at(part, r), textOf(part, r, 3), part.value(r, 0).toLongLong(),
                                    numberOf(part, r, 4), zy.at(part, r)});
        }
    });
}

// The orders of the period, customer after customer; `complete` is told each customer's
// name once all its orders are read.
void readOrders(Rows& rows, const QDate& from, const QDate& to, const QString* one,
                const std::function<void(const QString& name)>& complete = {}) {
    Query q;
    q.sql(QStringLiteral("select iid, khmc, drq, djh, je, cphm, ksdm, jsdm, bzsm from cl_ysb "
                         "where drq>= :p0 and drq< :p1 ") +
          (one ? QStringLiteral(" and khmc= :khmc ") : QString()) + QStringLiteral(" order by khmc, drq, djh, iid"))
        .bind(QStringLiteral("p0"), startOf(from))
        .bind(QStringLiteral("p1"), startOf(to.addDays(1)));
    if (one) q.bind(QStringLiteral("khmc"), *one);
    NameField khmc(1);
    DateField drq(2);
    TextField cphm(5), ksdm(6), jsdm(7), bzsm(8);
    Input* in = nullptr;
    QString name;
    q.openInParts(kPartRows, [&](const RowStore& part) {
        for (int r = 0; r < part.rowCount(); ++r) {
            if (khmc.startsAnother(part, r)) {
                if (in && complete) complete(name);
                name = khmc.name();
                in = &rows.byName[name];
            }
            in->orders.push_back({drq.at(part, r), textOf(part, r, 3), part.value(r, 0).toLongLong(),
                                  numberOf(part, r, 4), cphm.at(part, r), ksdm.at(part, r), jsdm.at(part, r),
                                  bzsm.at(part, r)});
        }
    });
    if (in && complete) complete(name);
}

void fillPeriod(Input& in, const QString& name, const QDate& from, const QDate& to) {
    in.customer = name;
    in.from = from;
    in.to = to;
}

// The inputs of every partner unit, in the units' order by name, each handed to `ready` as
// soon as it is complete: the orders, by far the most rows, are read last, customer after
// customer, in the order of the names, so that statements are made while the rest is still
// being read. `counted` is told the number of units before the first is handed over. Should
// a customer's orders come apart from the order of the units (a name the two lists sort
// differently), `restart` is called once every row is read and every input is handed over
// again, in order.
class AllInputs {
public:
    void read(const QDate& from, const QDate& to, const std::function<void(int units)>& counted,
              const std::function<void(Input& in)>& ready, const std::function<void()>& restart) {
        readSumsAndReceipts(m_rows, from, to, nullptr);
        Query units;
        units.sql(QStringLiteral("select gsmc, lxr, tell from cl_wldwb order by gsmc, iid")).open();
        for (units.first(); !units.eof(); units.next()) {
            const QString name = units.str(QStringLiteral("gsmc"));
            m_units.push_back({name, units.str(QStringLiteral("lxr")), units.str(QStringLiteral("tell"))});
        }
        // Units come by name: the first of a name counts.
        for (size_t i = m_units.size(); i-- > 0;) m_firstOf.insert(m_units[i].name, i);
        if (counted) counted(int(m_units.size()));
        m_from = from;
        m_to = to;
        m_ready = &ready;
        readOrders(m_rows, from, to, nullptr, [this](const QString& name) { completed(name); });
        if (!m_inOrder) {
            restart();
            m_next = 0;
        }
        giveUpTo(m_units.size());
    }

private:
    struct Unit {
        QString name, contact, phone;
    };
    // The orders of `name` are all read: that unit, and those before it (whose orders would
    // have come before), are complete.
    void completed(const QString& name) {
        if (!m_inOrder) return;
        const auto it = m_firstOf.constFind(name);
        if (it == m_firstOf.constEnd()) return;   // orders of a name that is no unit
        if (*it < m_next) {
            m_inOrder = false;   // a unit handed over already had orders still to come
            return;
        }
        size_t end = *it;
        while (end < m_units.size() && m_units[end].name == name) ++end;
        giveUpTo(end);
    }
    // Two units of one name each get the whole statement.
    void giveUpTo(size_t end) {
        for (; m_next < end; ++m_next) {
            const Unit& u = m_units[m_next];
            Input& in = m_rows.byName[u.name];
            fillPeriod(in, u.name, m_from, m_to);
            in.contact = u.contact;
            in.phone = u.phone;
            (*m_ready)(in);
        }
    }

    Rows m_rows;
    std::vector<Unit> m_units;
    QHash<QString, size_t> m_firstOf;
    size_t m_next = 0;
    bool m_inOrder = true;
    QDate m_from, m_to;
    const std::function<void(Input&)>* m_ready = nullptr;
};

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
    readSumsAndReceipts(rows, from, to, &customer);
    readOrders(rows, from, to, &customer);
    const auto it = rows.byName.find(customer);
    Input in = it == rows.byName.end() ? Input() : std::move(it->second);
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
    // Kept as they are handed over and moved out at the end (a unit whose name comes again
    // is copied).
    struct Given {
        Input* in;
        QString contact, phone;
    };
    std::vector<Given> given;
    AllInputs all;
    all.read(from, to, {}, [&](Input& in) { given.push_back({&in, in.contact, in.phone}); },
             [&] { given.clear(); });
    std::vector<Input> out;
    out.reserve(given.size());
    for (size_t i = 0; i < given.size(); ++i) {
        const bool again = i + 1 < given.size() && given[i + 1].in == given[i].in;
        out.push_back(again ? *given[i].in : std::move(*given[i].in));
        out.back().contact = given[i].contact;
        out.back().phone = given[i].phone;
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
    // Each statement is made and handed to the writer as soon as its customer's rows are read.
    std::optional<WorkWriter> writer;
    writer.emplace();   // empties the work tables while the rows are read
    int total = 0, done = 0;
    AllInputs all;
    all.read(
        from, to,
        [&](int units) {
            total = units;
            if (progress) progress(0, total);
        },
        [&](Input& in) {
            Statement s = Compute(in);
            s.summary = AllCustomersSummary(s, in);
            writer->write(std::move(s));
            if (progress) progress(++done, total);
        },
        [&] {
            // Made out of order: made again, in order, from the start.
            writer.reset();
            writer.emplace();
            done = 0;
            if (progress) progress(0, total);
        });
    writer->commit();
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
