#include "transport/trips.h"

#include "core/formats.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/numbering.h"
#include "core/query.h"
#include "core/session.h"

namespace Trips {

using Master::Column;
using Master::Kind;

namespace {

// Set: not empty and not exactly "0".
bool isSet(const QString& t) { return !t.isEmpty() && t != QStringLiteral("0"); }

bool toNumber(const QString& t, double* v) {
    bool ok = false;
    *v = t.trimmed().toDouble(&ok);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------- amount rules

void ApplyTaxRule(Amounts& a) {
    if (a.je.isEmpty()) return;
    if (a.fpsl.isEmpty()) a.fpsl = QStringLiteral("0");
    double je = 0, rate = 0;
    if (!toNumber(a.je, &je) || !toNumber(a.fpsl, &rate)) return;
    a.fpje = Fmt::number(RoundTo(2, je * rate / 100));
}

void ApplyAmountRules(Amounts& a) {
    [&] {
        double x = 0, y = 0;
        if (isSet(a.dj) && isSet(a.sl)) {
            if (!toNumber(a.dj, &x) || !toNumber(a.sl, &y)) return;
            a.je = Fmt::number(x * y);
        }
        if (isSet(a.tcbl) && isSet(a.je)) {
            if (!toNumber(a.je, &x) || !toNumber(a.tcbl, &y)) return;
            a.jsygz = Fmt::number(x * y / 100);
        }
    }();
    ApplyTaxRule(a);
}

// ---------------------------------------------------------------- drivers and pay

QStringList DriverNames(const QString& field) {
    QStringList names;
    for (const QString& piece : SplitString(field, u'|')) {
        const QString name = piece.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

QList<double> PayShares(double pay, int drivers) {
    if (drivers < 1) drivers = 1;
    const double share = RoundTo(0, pay / drivers);
    QList<double> shares(drivers, share);
    shares[0] = pay - share * (drivers - 1);
    return shares;
}

// ---------------------------------------------------------------- the trip

const QList<Column>& TripColumns() {
    static const QList<Column> columns = [] {
        QList<Column> c;
        for (const char* name : {"djh", "cphm", "jsy", "hwmc", "ksdm", "jsdm", "dw"}) c << Column{QString::fromLatin1(name)};
        for (const char* name : {"sl", "dj", "je", "tcbl", "jsygz"}) c << Column{QString::fromLatin1(name), Kind::Number};
        for (const char* name : {"fcrq", "fcsj", "ddrq", "ddsj"}) c << Column{QString::fromLatin1(name)};
        c << Column{QStringLiteral("drq"), Kind::DateTime};
        for (const char* name : {"czy", "bzsm", "sscd"}) c << Column{QString::fromLatin1(name)};
        c << Column{QStringLiteral("fpsl"), Kind::Number};
        c << Column{QStringLiteral("tjdd")};
        c << Column{QStringLiteral("xcsl"), Kind::Number};
        for (const char* name : {"yfxz", "jszt"}) c << Column{QString::fromLatin1(name)};
        c << Column{QStringLiteral("fpje"), Kind::Number};
        for (const char* name : {"xhdd", "fhrq", "fhsj", "khmc", "tell"}) c << Column{QString::fromLatin1(name)};
        return c;
    }();
    return columns;
}

const QStringList& AmountColumns() {
    static const QStringList columns = {QStringLiteral("sl"),    QStringLiteral("dj"),   QStringLiteral("je"),
                                        QStringLiteral("tcbl"),  QStringLiteral("jsygz"), QStringLiteral("fpsl"),
                                        QStringLiteral("xcsl"),  QStringLiteral("fpje")};
    return columns;
}

std::optional<Master::Refusal> CheckTrip(const Texts& trip) {
    using Master::Check;
    static const QList<Check> checks = {
        {Check::Required, QStringLiteral("drq"), QStringLiteral("登记日期不能为空！")},
        {Check::Required, QStringLiteral("cphm"), QStringLiteral("车牌号不能为空！")},
        {Check::Required, QStringLiteral("jsy"), QStringLiteral("驾驶员不能为空！")},
        {Check::Required, QStringLiteral("sscd"), QStringLiteral("所属车队不能为空！")},
    };
    if (auto r = Master::RunChecks(checks, trip)) return r;
    // A driver field of bars and blanks names nobody.
    if (DriverNames(Master::TextOf(trip, QStringLiteral("jsy"))).isEmpty())
        return Master::Refusal{QStringLiteral("驾驶员不能为空！"), QStringLiteral("jsy")};
    return std::nullopt;
}

namespace {

const QHash<QString, QString>& captions() {
    static const QHash<QString, QString> c = {
        {QStringLiteral("drq"), QStringLiteral("登记日期")},   {QStringLiteral("sl"), QStringLiteral("数量/重量")},
        {QStringLiteral("dj"), QStringLiteral("运费单价")},    {QStringLiteral("je"), QStringLiteral("运费金额")},
        {QStringLiteral("tcbl"), QStringLiteral("驾驶员工资比例")}, {QStringLiteral("jsygz"), QStringLiteral("驾驶员工资")},
        {QStringLiteral("fpsl"), QStringLiteral("发票税率")},  {QStringLiteral("xcsl"), QStringLiteral("卸车数量")},
        {QStringLiteral("fpje"), QStringLiteral("发票金额")},
    };
    return c;
}

// A field's text as bound; a number or date that does not read names its field.
QVariant bindField(const Column& c, const QString& text) {
    if (c.kind == Kind::DateTime) {
        QDate d;
        if (!Fmt::parseDate(text.trimmed(), &d))
            throw InputError{QStringLiteral("%1“%2”不是正确的日期！").arg(captions().value(c.name), text)};
        return d;
    }
    if (c.kind == Kind::Number) {
        double v = 0;
        if (!text.trimmed().isEmpty() && !toNumber(text, &v))
            throw InputError{QStringLiteral("%1“%2”不是有效的数值！").arg(captions().value(c.name, c.name), text)};
        return v;
    }
    return text;
}

struct Converted {
    QHash<QString, QVariant> values;   // by column
    QList<GoodsLine> lines;            // the lines that are saved
    QList<double> quantities;
};

Converted convert(const Texts& trip, const QList<GoodsLine>& lines) {
    Converted out;
    for (const Column& c : TripColumns()) out.values.insert(c.name, bindField(c, Master::TextOf(trip, c.name)));
    out.values[QStringLiteral("jsygz")] = RoundTo(0, out.values.value(QStringLiteral("jsygz")).toDouble());
    out.values[QStringLiteral("xhdd")] = QString(QLatin1String(""));
    for (const GoodsLine& line : lines) {
        if (line.spmc.trimmed().isEmpty()) continue;
        double sl = 0;
        if (!line.sl.trimmed().isEmpty() && !toNumber(line.sl, &sl))
            throw InputError{QStringLiteral("货品“%1”的数量“%2”不是有效的数值！").arg(line.spmc, line.sl)};
        out.lines << line;
        out.quantities << sl;
    }
    return out;
}

void deleteTripRows(const QString& number) {
    for (const char* table : {"cl_ysb", "cl_xhmxb", "cl_jsygzb", "x_hwmxb"})
        Query()
            .sql(QStringLiteral("delete from %1 where djh= :djh").arg(QString::fromLatin1(table)))
            .bind(QStringLiteral("djh"), number)
            .exec();
}

void insertTrip(const Converted& c, const QString& number) {
    QStringList names, params;
    for (const Column& col : TripColumns()) {
        names << col.name;
        params << QStringLiteral(":") + col.name;
    }
    Query q;
    q.sql(QStringLiteral("insert into cl_ysb(%1) values(%2)").arg(names.join(u','), params.join(u',')));
    for (const Column& col : TripColumns()) q.bind(col.name, c.values.value(col.name));
    q.bind(QStringLiteral("djh"), number);
    q.exec();
}

void insertLedgerRows(const Converted& c, const QString& number) {
    const auto& v = c.values;
    const struct {
        const char* fylb;
        const char* srbz;
        double je;
    } rows[] = {
        {"运输收入", "收入", v.value(QStringLiteral("je")).toDouble()},
        {"驾驶员工资", "支出", v.value(QStringLiteral("jsygz")).toDouble()},
        {"开发票税费", "支出", v.value(QStringLiteral("fpje")).toDouble()},
    };
    for (const auto& r : rows)
        Query()
            .sql(QStringLiteral("insert into cl_xhmxb(riid,Cphm,Fsrq,Fylb,Je,Jsrxm,Czy,sscd,srbz,djh) "
                                "values(0,:cphm,:fsrq,:fylb,:je,:jsrxm,:czy,:sscd,:srbz,:djh)"))
            .bind(QStringLiteral("cphm"), v.value(QStringLiteral("cphm")))
            .bind(QStringLiteral("fsrq"), v.value(QStringLiteral("drq")))
            .bind(QStringLiteral("fylb"), QString::fromUtf8(r.fylb))
            .bind(QStringLiteral("je"), r.je)
            .bind(QStringLiteral("jsrxm"), v.value(QStringLiteral("jsy")))
            .bind(QStringLiteral("czy"), SessionUserCode)
            .bind(QStringLiteral("sscd"), v.value(QStringLiteral("sscd")))
            .bind(QStringLiteral("srbz"), QString::fromUtf8(r.srbz))
            .bind(QStringLiteral("djh"), number)
            .exec();
}

void insertPayRows(const Converted& c, const QString& number) {
    const auto& v = c.values;
    const QString field = v.value(QStringLiteral("jsy")).toString();
    const QStringList names = DriverNames(field);
    const double pay = v.value(QStringLiteral("jsygz")).toDouble();
    const QList<double> shares = PayShares(pay, int(names.size()));
    Query q;
    for (int i = 0; i < names.size(); ++i) {
        q.sql(QStringLiteral("insert into cl_jsygzb(djh,jsyxm,rs,jsyje,avgje,drq,sscd,sl,dj,je,cphm,hwmc,bzsm,dw) "
                             "values(:djh,:jsyxm,:rs,:jsyje,:avgje,:drq,:sscd,:sl,:dj,:je,:cphm,:hwmc,:bzsm,:dw)"))
            .bind(QStringLiteral("djh"), number)
            .bind(QStringLiteral("jsyxm"), names.at(i))
            .bind(QStringLiteral("rs"), int(names.size()))
            .bind(QStringLiteral("jsyje"), pay)
            .bind(QStringLiteral("avgje"), shares.at(i))
            .bind(QStringLiteral("bzsm"), field);
        for (const char* col : {"drq", "sscd", "sl", "dj", "je", "cphm", "hwmc", "dw"})
            q.bind(QString::fromLatin1(col), v.value(QString::fromLatin1(col)));
        q.exec();
    }
}

void insertGoodsLines(const Converted& c, const QString& number) {
    const auto& v = c.values;
    Query q;
    for (int i = 0; i < c.lines.size(); ++i) {
        const GoodsLine& line = c.lines.at(i);
        q.sql(QStringLiteral("insert into x_hwmxb(djh,drq,cphm,spmc,xhgg,dw,sl,bzsm) "
                             "values(:djh,:drq,:cphm,:spmc,:xhgg,:dw,:sl,:bzsm)"))
            .bind(QStringLiteral("djh"), number)
            .bind(QStringLiteral("drq"), v.value(QStringLiteral("drq")))
            .bind(QStringLiteral("cphm"), v.value(QStringLiteral("cphm")))
            .bind(QStringLiteral("spmc"), line.spmc)
            .bind(QStringLiteral("xhgg"), line.xhgg)
            .bind(QStringLiteral("dw"), line.dw)
            .bind(QStringLiteral("sl"), c.quantities.at(i))
            .bind(QStringLiteral("bzsm"), line.bzsm)
            .exec();
    }
}

}  // namespace

QString SaveTrip(const Texts& trip, const QList<GoodsLine>& lines, bool isEdit) {
    if (auto r = CheckTrip(trip)) throw InputError{r->message};
    const Converted c = convert(trip, lines);
    // A new trip deletes nothing: its number may have been saved meanwhile by another
    // workstation, whose trip then stops the insert by the unique number.
    const auto write = [&](const QString& number) {
        if (isEdit) deleteTripRows(number);
        insertTrip(c, number);
        insertLedgerRows(c, number);
        insertPayRows(c, number);
        insertGoodsLines(c, number);
    };
    const QString shown = Master::TextOf(trip, QStringLiteral("djh"));
    if (!isEdit) return SaveWithDocumentNo(DocKind::Transport, write, shown);
    if (shown.isEmpty()) throw InputError{QStringLiteral("单据号不能为空！")};
    Transaction tx;
    write(shown);
    tx.commit();
    return shown;
}

void SetSettlementState(qint64 iid, const QString& state) {
    if (state != kSettled && state != kUnsettled)
        throw InputError{QStringLiteral("运费结算状态只能是“已结算”或“未结算”！")};
    Query().sql(QStringLiteral("update cl_ysb set jszt= :jszt where iid= :iid"))
        .bind(QStringLiteral("jszt"), state)
        .bind(QStringLiteral("iid"), iid)
        .exec();
}

// ---------------------------------------------------------------- goods lines of the editor

namespace Buffer {

namespace {

Query local() { return Query(kLocalDb); }

}  // namespace

void Clear() { local().sql(QStringLiteral("delete from x_hwmxlsb")).exec(); }

void Reset(const QString& number) {
    Transaction tx(kLocalDb);
    Clear();
    Query q = local();
    for (int i = 0; i < kBlankLines; ++i)
        q.sql(QStringLiteral("insert into x_hwmxlsb(djh,spmc,xhgg,dw,bzsm) values(:djh,'','','','')"))
            .bind(QStringLiteral("djh"), number)
            .exec();
    tx.commit();
}

void LoadTrip(const QString& number) {
    Query stored;
    stored.sql(QStringLiteral("select * from x_hwmxb where djh= :djh order by iid"))
        .bind(QStringLiteral("djh"), number)
        .open();
    Transaction tx(kLocalDb);
    Clear();
    Query q = local();
    for (stored.first(); !stored.eof(); stored.next()) {
        q.sql(QStringLiteral("insert into x_hwmxlsb(djh,spmc,xhgg,dw,sl,bzsm,zdjh) "
                             "values(:djh,:spmc,:xhgg,:dw,:sl,:bzsm,'')"));
        for (const char* col : {"djh", "spmc", "xhgg", "dw", "sl", "bzsm"})
            q.bind(QString::fromLatin1(col), stored.value(QString::fromLatin1(col)));
        q.exec();
    }
    tx.commit();
}

QList<GoodsLine> Lines() {
    Query q = local();
    q.sql(QStringLiteral("select * from x_hwmxlsb order by iid")).open();
    QList<GoodsLine> lines;
    for (q.first(); !q.eof(); q.next())
        lines << GoodsLine{q.str(QStringLiteral("spmc")), q.str(QStringLiteral("xhgg")), q.str(QStringLiteral("dw")),
                           q.isNull(QStringLiteral("sl")) ? QString() : Fmt::number(q.num(QStringLiteral("sl"))),
                           q.str(QStringLiteral("bzsm"))};
    return lines;
}

double TotalQuantity() {
    Query q = local();
    q.sql(QStringLiteral("select sum(sl) as expr1001 from x_hwmxlsb")).open();
    return q.num(QStringLiteral("expr1001"));
}

void Stamp(const QString& number) {
    local().sql(QStringLiteral("update x_hwmxlsb set djh= :djh")).bind(QStringLiteral("djh"), number).exec();
}

}  // namespace Buffer

}  // namespace Trips
