/*
 * Turns the trip typed in the editor into database rows, and recalculates its amounts while it is
 * being typed. The amount rules work on texts and leave a result alone when an input does not
 * read. SaveTrip checks the texts, converts them all in memory, then hands Documents::SaveDocument
 * a callback that writes the trip, ledger, pay and goods rows under the number it is given.
 * TripColumns drives both the conversion and the insert, so the two cannot drift apart. The Buffer
 * functions share the one GoodsBuffer and act on whatever was last reset or loaded there.
 */
#include "transport/trips.h"

#include "core/documents.h"
#include "core/formats.h"
#include "core/inputerror.h"
#include "core/helpers.h"
#include "core/ledger.h"
#include "core/numbering.h"
#include "core/query.h"
#include "core/recordrules.h"
#include "core/tablewrite.h"

namespace Trips {

using Master::Column;
using Master::Kind;

namespace {

// Set: not empty and not exactly "0".
bool isSet(const QString& t) { return !t.isEmpty() && t != QStringLiteral("0"); }

// A typed amount: not blank and a finite number (the one reader of typed numbers).
bool toNumber(const QString& t, double* v) { return !t.trimmed().isEmpty() && Master::ParseNumberText(t, v); }

}  // namespace

// ---------------------------------------------------------------- amount rules

void ApplyTaxRule(Amounts& a) {
    // Without a freight nothing is touched, so an invoice amount already in the field stays.
    if (a.je.isEmpty()) return;
    // Filled in before the parsing, so the rate becomes "0" even when the freight turns out not to
    // be a number.
    if (a.fpsl.isEmpty()) a.fpsl = QStringLiteral("0");
    double je = 0, rate = 0;
    if (!toNumber(a.je, &je) || !toNumber(a.fpsl, &rate)) return;
    // Freight 123.45 at a rate of 3 gives 3.7035, stored as 3.7.
    a.fpje = Fmt::number(RoundTo(2, je * rate / 100));
}

// Works in place on the typed texts. Unit price 50 and quantity 12.5 give freight 625, and a
// percentage of 20 then gives driver pay 125.
void ApplyAmountRules(Amounts& a) {
    // The lambda limits what an unreadable text can stop: its return skips the remaining products,
    // but ApplyTaxRule below still runs.
    [&] {
        double x = 0, y = 0;
        // With either factor empty or "0" the freight is left alone, so a freight typed by hand
        // survives. The test is on the exact text: "0.0" counts as set and does produce a freight
        // of zero.
        if (isSet(a.dj) && isSet(a.sl)) {
            if (!toNumber(a.dj, &x) || !toNumber(a.sl, &y)) return;
            a.je = Fmt::number(x * y);
        }
        // Reads the freight just calculated above, so the order of the two steps matters. The pay
        // keeps its decimals here; convert rounds it to a whole amount on saving.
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
    // Order and repeated names are kept. The order matters because PayShares gives the rounding
    // remainder to the first name.
    for (const QString& piece : SplitString(field, u'|')) {
        const QString name = piece.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

// Pay 100 among 3 gives a share of 33 and the list 34, 33, 33. Pay 200 among 3 rounds up to 67, so
// the first driver gets less: 66, 67, 67.
QList<double> PayShares(double pay, int drivers) {
    // Keeps the division defined and guarantees that shares[0] exists.
    if (drivers < 1) drivers = 1;
    const double share = RoundTo(0, pay / drivers);
    QList<double> shares(drivers, share);
    // Calculated by subtraction from the whole pay, not from the rounded share, which is what
    // makes the sum exact.
    shares[0] = pay - share * (drivers - 1);
    return shares;
}

// ---------------------------------------------------------------- the trip

const QList<Column>& TripColumns() {
    // Built once on first use and then shared by reference. A column added here is converted and
    // inserted without further code, but a text column also needs a caption in CheckTrip to have
    // its length checked.
    static const QList<Column> columns = [] {
        QList<Column> c;
        for (const char* name : {"djh", "cphm", "jsy", "hwmc", "ksdm", "jsdm", "dw"}) c << Column{QString::fromLatin1(name)};
        c << Column{QStringLiteral("sl"), Kind::Number, QStringLiteral("数量/重量")}
          << Column{QStringLiteral("dj"), Kind::Number, QStringLiteral("运费单价")}
          << Column{QStringLiteral("je"), Kind::Number, QStringLiteral("运费金额")}
          << Column{QStringLiteral("tcbl"), Kind::Number, QStringLiteral("驾驶员工资比例")}
          << Column{QStringLiteral("jsygz"), Kind::Number, QStringLiteral("驾驶员工资")};
        for (const char* name : {"fcrq", "fcsj", "ddrq", "ddsj"}) c << Column{QString::fromLatin1(name)};
        // The only date bound as a date. The departure, arrival and return dates and times are
        // plain text columns, so nothing checks that they read as dates.
        c << Column{QStringLiteral("drq"), Kind::DateTime, QStringLiteral("登记日期")};
        for (const char* name : {"czy", "bzsm", "sscd"}) c << Column{QString::fromLatin1(name)};
        c << Column{QStringLiteral("fpsl"), Kind::Number, QStringLiteral("发票税率")};
        c << Column{QStringLiteral("tjdd")};
        c << Column{QStringLiteral("xcsl"), Kind::Number, QStringLiteral("卸车数量")};
        for (const char* name : {"yfxz", "jszt"}) c << Column{QString::fromLatin1(name)};
        c << Column{QStringLiteral("fpje"), Kind::Number, QStringLiteral("发票金额")};
        for (const char* name : {"xhdd", "fhrq", "fhsj", "khmc", "tell"}) c << Column{QString::fromLatin1(name)};
        return c;
    }();
    return columns;
}

// The same eight columns that TripColumns marks as Number; the two lists have to be kept in step.
const QStringList& AmountColumns() {
    static const QStringList columns = {QStringLiteral("sl"),    QStringLiteral("dj"),   QStringLiteral("je"),
                                        QStringLiteral("tcbl"),  QStringLiteral("jsygz"), QStringLiteral("fpsl"),
                                        QStringLiteral("xcsl"),  QStringLiteral("fpje")};
    return columns;
}

// Returns the first refusal only, in the order required fields, driver names, text lengths. The
// amounts are not looked at here; convert reports those that do not read.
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
    // Every text within its column, named by its caption in the editor.
    static const QList<QPair<const char*, const char*>> texts = {
        {"djh", "自动单号"},   {"cphm", "车牌号"},     {"sscd", "所属车队"},   {"jsy", "驾驶员"},
        {"khmc", "客户名称"},  {"tell", "联系电话号"}, {"hwmc", "货物类型"},   {"ksdm", "发车地址"},
        {"jsdm", "到达地址"},  {"dw", "单位"},         {"yfxz", "运费性质"},   {"jszt", "运费结算状态"},
        {"fcrq", "发出日期"},  {"fcsj", "发出时间"},   {"ddrq", "到达日期"},   {"ddsj", "到达时间"},
        {"fhrq", "返回日期"},  {"fhsj", "返回时间"},   {"czy", "经手人"},      {"bzsm", "备注说明"},
        {"tjdd", "途经地点"},  {"xhdd", "卸货地点"},
    };
    QList<FieldText> fields;
    for (const auto& [column, caption] : texts)
        fields.append({QString::fromLatin1(column), QString::fromUtf8(caption), Master::TextOf(trip, QString::fromLatin1(column))});
    return Master::CheckTextLengths(QStringLiteral("cl_ysb"), fields);
}

std::optional<Master::Refusal> CheckGoodsLines(const QList<GoodsLine>& lines) {
    int row = 0;
    for (const GoodsLine& line : lines) {
        // Counted before the skip below, so the row in the message is the line's position in the
        // grid. With a blank first line, the next one is still reported as row 2.
        ++row;
        if (line.spmc.trimmed().isEmpty()) continue;
        const QString at = QStringLiteral("货物明细第%1行的").arg(row);
        if (auto r = Master::CheckTextLengths(QStringLiteral("x_hwmxb"), {{QStringLiteral("spmc"), at + QStringLiteral("货品名称"), line.spmc},
                                                                          {QStringLiteral("xhgg"), at + QStringLiteral("型号规格"), line.xhgg},
                                                                          {QStringLiteral("dw"), at + QStringLiteral("单位"), line.dw},
                                                                          {QStringLiteral("bzsm"), at + QStringLiteral("备注说明"), line.bzsm}}))
            return r;
    }
    return std::nullopt;
}

namespace {

// A trip whose texts have all been read. The insert functions work from this and never parse typed
// text, so no typing mistake can surface halfway through the writes.
struct Converted {
    QHash<QString, QVariant> values;   // by column
    QList<Documents::Line> lines;      // the lines that are saved
};

// Throws InputError at the first text that does not read, and touches no database row.
Converted convert(const Texts& trip, const QList<GoodsLine>& lines) {
    Converted out;
    // A number or date that does not read names its field.
    static const Master::BindWords words{QStringLiteral("%1“%2”不是有效的数值！"), QStringLiteral("%1“%2”不是正确的日期！"),
                                         true};
    for (const Column& c : TripColumns())
        out.values.insert(c.name, Master::BindValue(c, Master::TextOf(trip, c.name), words));
    // Rounded before anything uses it, so the trip row, the ledger row and the pay rows all carry
    // the same whole amount. A calculated 125.6 is saved as 126.
    out.values[QStringLiteral("jsygz")] = RoundTo(0, out.values.value(QStringLiteral("jsygz")).toDouble());
    out.values[QStringLiteral("xhdd")] = QString(QLatin1String(""));
    for (const GoodsLine& line : lines) {
        // Skipped before the quantity is read, so a bad quantity on a line without a product name
        // raises no error.
        if (line.spmc.trimmed().isEmpty()) continue;
        double sl = 0;
        // A blank quantity passes and leaves sl at 0; only text that is not a number is refused.
        if (!line.sl.trimmed().isEmpty() && !toNumber(line.sl, &sl))
            throw InputError{QStringLiteral("货品“%1”的数量“%2”不是有效的数值！").arg(line.spmc, line.sl)};
        Documents::Line l;
        l.values = {{QStringLiteral("spmc"), line.spmc}, {QStringLiteral("xhgg"), line.xhgg},
                    {QStringLiteral("dw"), line.dw},     {QStringLiteral("sl"), sl},
                    {QStringLiteral("bzsm"), line.bzsm}};
        out.lines << l;
    }
    return out;
}

// The values of these columns of the trip, in this order.
ColumnValues tripValues(const Converted& c, std::initializer_list<const char*> columns) {
    ColumnValues values;
    for (const char* col : columns) values.append({QString::fromLatin1(col), c.values.value(QString::fromLatin1(col))});
    return values;
}

// The trip's row; its number is the one the save took (it may differ from the one shown).
void insertTrip(const Converted& c, const QString& number) {
    ColumnValues values;
    for (const Column& col : TripColumns())
        values.append({col.name, col.name == QLatin1String("djh") ? QVariant(number) : c.values.value(col.name)});
    InsertRow(QStringLiteral("cl_ysb"), values);
}

// Freight income, driver pay and invoice tax; the application number stays Null.
void insertLedgerRows(const Converted& c, const QString& number) {
    const auto& v = c.values;
    // The three ledger rows differ only in category, direction and amount column. All are inserted
    // even when the amount is 0.
    const auto row = [&](const char* fylb, const QString& srbz, const char* amount) {
        Ledger::Row r;
        r.fylb = QString::fromUtf8(fylb);
        r.srbz = srbz;
        r.je = v.value(QString::fromLatin1(amount)).toDouble();
        r.cphm = v.value(QStringLiteral("cphm")).toString();
        // Cut to the start of the day, so the ledger date carries no time even if the trip's date
        // does.
        r.fsrq = v.value(QStringLiteral("drq")).toDate().startOfDay();
        // The driver field goes in whole, bars included; only the pay rows split it by name.
        r.jsrxm = v.value(QStringLiteral("jsy")).toString();
        r.sscd = v.value(QStringLiteral("sscd")).toString();
        r.rsqdh = std::nullopt;
        r.djh = number;
        Ledger::insert(r);
    };
    row("运输收入", Ledger::kIncome, "je");
    row("驾驶员工资", Ledger::kExpense, "jsygz");
    row("开发票税费", Ledger::kExpense, "fpje");
}

// For "A|B|C" and pay 100 this writes three rows with rs 3, jsyje 100 and avgje 34, 33 and 33.
// Only avgje may be summed over a trip, because jsyje repeats the whole pay on every row.
void insertPayRows(const Converted& c, const QString& number) {
    const QString field = c.values.value(QStringLiteral("jsy")).toString();
    // CheckTrip has already refused a field that names nobody, so at least one row is written.
    const QStringList names = DriverNames(field);
    const double pay = c.values.value(QStringLiteral("jsygz")).toDouble();
    const QList<double> shares = PayShares(pay, int(names.size()));
    for (int i = 0; i < names.size(); ++i)
        InsertRow(QStringLiteral("cl_jsygzb"),
                  ColumnValues{{QStringLiteral("djh"), number},
                               {QStringLiteral("jsyxm"), names.at(i)},
                               {QStringLiteral("rs"), int(names.size())},
                               {QStringLiteral("jsyje"), pay},
                               {QStringLiteral("avgje"), shares.at(i)},
                               {QStringLiteral("bzsm"), field}} +
                      tripValues(c, {"drq", "sscd", "sl", "dj", "je", "cphm", "hwmc", "dw"}));
}

}  // namespace

QString SaveTrip(const Texts& trip, const QList<GoodsLine>& lines, bool isEdit) {
    // Only the message travels on in the InputError; the field named in the refusal is dropped.
    if (auto r = CheckTrip(trip)) throw InputError{r->message};
    if (auto r = CheckGoodsLines(lines)) throw InputError{r->message};
    // Must come before SaveDocument, so that an unreadable number or date stops the save while
    // nothing has been deleted or written.
    const Converted c = convert(trip, lines);
    // A new trip deletes nothing: its number may have been saved meanwhile by another
    // workstation, whose trip then stops the insert by the unique number.
    Documents::Save save;
    save.kind = DocKind::Transport;
    save.number = Master::TextOf(trip, QStringLiteral("djh"));
    save.isEdit = isEdit;
    // An edit clears these tables before writing. A table that the callback fills but this list
    // lacks would keep the old rows beside the new ones.
    save.ownTables = {QStringLiteral("cl_ysb"), QStringLiteral("cl_xhmxb"), QStringLiteral("cl_jsygzb"),
                      QStringLiteral("x_hwmxb")};
    // Use the number passed in, not save.number, since a new trip may end up with a different one.
    // The callback holds c by reference, so it is valid only until SaveTrip returns.
    save.write = [&](const QString& number) {
        insertTrip(c, number);
        insertLedgerRows(c, number);
        insertPayRows(c, number);
        // Date and plate are copied onto every goods line, which lets the goods statistics filter
        // by them.
        Documents::InsertLines({QStringLiteral("x_hwmxb"), QStringLiteral("spmc"), GoodsBuffer().columns()}, c.lines,
                               number, tripValues(c, {"drq", "cphm"}));
    };
    return Documents::SaveDocument(save);
}

void SetSettlementState(qint64 iid, const QString& state) {
    // The filter word "所有" and an empty text are refused here as well, so neither can end up
    // stored as a state.
    if (state != kSettled && state != kUnsettled)
        throw InputError{QStringLiteral("运费结算状态只能是“已结算”或“未结算”！")};
    UpdateRows(QStringLiteral("cl_ysb"), {{QStringLiteral("jszt"), state}}, {{QStringLiteral("iid"), iid}});
}

// ---------------------------------------------------------------- goods lines of the editor

const Documents::LineBuffer& GoodsBuffer() {
    using Documents::LineColumn;
    // The same column list serves the local table and, through columns(), the insert into x_hwmxb
    // in SaveTrip.
    static const Documents::LineBuffer buffer(
        Buffer::kTable, {{QStringLiteral("spmc")}, {QStringLiteral("xhgg")}, {QStringLiteral("dw")},
                         {QStringLiteral("sl"), LineColumn::Number}, {QStringLiteral("bzsm")}});
    return buffer;
}

namespace Buffer {

void Clear() { GoodsBuffer().clear(); }

void Reset(const QString& number) { GoodsBuffer().reset(number, kBlankLines); }

void LoadTrip(const QString& number) { GoodsBuffer().load(QStringLiteral("x_hwmxb"), number); }

QList<GoodsLine> Lines() {
    QList<GoodsLine> lines;
    for (const Documents::Line& l : GoodsBuffer().lines())
        lines << GoodsLine{l.text(QStringLiteral("spmc")), l.text(QStringLiteral("xhgg")), l.text(QStringLiteral("dw")),
                           l.value(QStringLiteral("sl")).isNull() ? QString() : Fmt::number(l.number(QStringLiteral("sl"))),
                           l.text(QStringLiteral("bzsm"))};
    return lines;
}

double TotalQuantity() { return GoodsBuffer().total(QStringLiteral("sl")); }

void Stamp(const QString& number) { GoodsBuffer().stamp(number); }

}  // namespace Buffer

}  // namespace Trips
