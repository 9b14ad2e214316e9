/*
 * Checks and saves the two halves of a trip, leaving and coming back, and reads what the board of
 * vehicles shows. Save and SaveReturn take texts by column name, refuse unreadable input before
 * the database is changed, then make their changes in one transaction. An empty Hcsj in cl_ccdjb
 * marks a trip still open: Save inserts it so, TripToReturn looks for it, and SaveReturn fills it
 * in. The vehicle's dqzt in cl_cldab moves along with this, and the Board functions use that state
 * for filter, picture and information lines. Refusals come back as values that name the column
 * concerned.
 */
#include "transport/dispatch.h"

#include "core/formats.h"
#include "core/helpers.h"
#include "core/ledger.h"
#include "core/money.h"
#include "core/numbering.h"
#include "core/rights.h"
#include "core/savemarks.h"
#include "core/session.h"
#include "core/tablewrite.h"
#include "core/textlimits.h"

namespace Dispatch {

namespace {

using Master::TextOf;

// Ends a save's transaction without writing anything: the refusal goes to the caller.
struct Refused {
    // Thrown rather than returned because the refusal arises inside the function given to
    // SaveWithDocumentNo; Save catches it and turns it back into a return value.
    Refusal refusal;
};

// A date field with the time of its picker; null for an empty field.
QVariant dateWithTime(const QDate& date, const QTime& time) {
    // The null carries the type QDateTime, so the column gets an empty date and time and not a
    // value of unknown kind. Otherwise the time is rebuilt from whole seconds: a picker time of
    // 08:30:15.420 is kept as 08:30:15.
    if (!date.isValid()) return QVariant(QMetaType(QMetaType::QDateTime));
    return QDateTime(date, QTime(time.hour(), time.minute(), time.second()));
}

// Reads an optional date text; false for a text that is no date.
bool readDate(const QString& text, QDate* out) {
    *out = QDate();
    return text.isEmpty() || Fmt::parseDate(text, out);
}

// Gives an empty text, not 0, for an unknown plate or a null column, so that the odometer field
// stays empty and the dispatch dialog can propose another value.
QString vehicleValue(const QString& plate, const QString& column) {
    Query q;
    q.sql(QStringLiteral("select * from cl_cldab where cphm= :cphm ")).bind(QStringLiteral("cphm"), plate).open();
    if (q.isEmpty() || q.isNull(column)) return {};
    return Fmt::number(q.num(column));
}

}  // namespace

// Works in three stages: it checks and reads the texts, looks for an earlier save whose outcome is
// unknown, then changes application, vehicle and dispatch table together. Plate and application
// are trimmed once here, and the trimmed values serve both the checks and the writes.
std::optional<Refusal> Save(const Texts& t, const Times& times, Saved* saved, const QString& connection) {
    const QString plate = TextOf(t, QStringLiteral("cphm")).trimmed();
    const QString application = TextOf(t, QStringLiteral("sqdh")).trimmed();
    if (plate.isEmpty()) return Refusal{QStringLiteral("车牌号不能为空！"), QStringLiteral("cphm")};
    if (TextOf(t, QStringLiteral("Jsrxm")).isEmpty()) return Refusal{QStringLiteral("驾驶员不能为空！"), QStringLiteral("Jsrxm")};
    if (TextOf(t, QStringLiteral("Ccsj")).isEmpty()) return Refusal{QStringLiteral("出车时间不能为空！"), QStringLiteral("Ccsj")};
    // Every text is read before anything is written.
    QDate start, expected;
    if (!readDate(TextOf(t, QStringLiteral("Ccsj")), &start))
        return Refusal{QStringLiteral("出车时间不是有效的日期！"), QStringLiteral("Ccsj")};
    if (!readDate(TextOf(t, QStringLiteral("Yjhcsj")), &expected))
        return Refusal{QStringLiteral("预计回车时间不是有效的日期！"), QStringLiteral("Yjhcsj")};
    double odometer = 0;
    if (!Master::ParseNumberText(TextOf(t, QStringLiteral("Cclc")), &odometer))
        return Refusal{QStringLiteral("出车里程不是有效的数字！"), QStringLiteral("Cclc")};
    // Stays a null of integer type when no application is given; a text such as "12a" fails the
    // conversion and is refused. "0" converts and is stored as 0, but the test below keeps it from
    // touching cl_ycsqb.
    QVariant applicationNo{QMetaType(QMetaType::LongLong)};
    if (!application.isEmpty()) {
        bool ok = false;
        applicationNo = application.toLongLong(&ok);
        if (!ok) return Refusal{QStringLiteral("申请单号必须是整数！"), QStringLiteral("sqdh")};
    }
    QList<FieldText> texts;
    for (const auto& [column, label] : {std::pair{"cphm", "车牌号"}, {"Ycbm", "用车部门"}, {"yclx", "用车人类别"},
                                        {"Ycrxm", "用车人"}, {"Sxry", "随行人员"}, {"Jsrxm", "驾驶员"},
                                        {"Toaddr", "目地的"}, {"wldw", "到达公司"}, {"Ccyy", "出车原因"},
                                        {"Ccbz", "出车备注"}})
        texts << FieldText{QString::fromLatin1(column), QString::fromUtf8(label), TextOf(t, QString::fromLatin1(column))};
    if (auto r = Master::CheckTextLengths(QStringLiteral("cl_ccdjb"), texts)) return r;

    // "0" stands for no application: it marks none.
    const bool usesApplication = !application.isEmpty() && application != QStringLiteral("0");
    Saved result;
    // The dispatch shows no number: a dispatch of this vehicle whose commit went unanswered is
    // looked for by the number it took (core/savemarks.h).
    const QString entry = QStringLiteral("dispatch:") + plate;
    SaveMarks::requireNotDone(entry, connection);
    try {
        result.number = SaveWithDocumentNo(
            DocKind::Dispatch,
            [&](const QString& number) {
                SaveMarks::note(entry, QStringLiteral("cl_ccdjb"), QStringLiteral("rsqdh"), number, QString(), connection);
                // Each change is made only from the state it requires, so that of two
                // workstations using one application or one vehicle only the first succeeds.
                if (usesApplication &&
                    Query(connection)
                            .sql(QStringLiteral("update cl_ycsqb set dqzt= :dqzt where sqdh= :sqdh and dqzt= :approved "))
                            .bind(QStringLiteral("dqzt"), kDispatched)
                            .bind(QStringLiteral("sqdh"), application)
                            .bind(QStringLiteral("approved"), kApproved)
                            .exec() == 0)
                    throw Refused{{kBadApplication, QStringLiteral("sqdh")}};
                // A refusal thrown here also undoes the application's change made just before, as
                // both belong to one transaction. A plate missing from cl_cldab ends here too,
                // since no row matches.
                if (Query(connection)
                        .sql(QStringLiteral("update cl_cldab set dqzt= :dqzt where cphm= :cphm and dqzt= :free "))
                        .bind(QStringLiteral("dqzt"), kOut)
                        .bind(QStringLiteral("cphm"), plate)
                        .bind(QStringLiteral("free"), kAvailable)
                        .exec() == 0)
                    throw Refused{{kNotAvailable, QStringLiteral("cphm")}};
                result.fleet = Master::VehicleFleet(plate, connection);
                // The null hcsj is what marks the dispatch as open: TripToReturn and
                // OpenDispatchHold search for it, and SaveReturn replaces it. The row keeps the
                // trimmed plate, the same value that changed cl_cldab.
                result.iid = InsertRow(
                    QStringLiteral("cl_ccdjb"),
                    {{QStringLiteral("sqdh"), applicationNo},
                     {QStringLiteral("cphm"), plate},
                     {QStringLiteral("Ycbm"), TextOf(t, QStringLiteral("Ycbm"))},
                     {QStringLiteral("Ccsj"), dateWithTime(start, times.start)},
                     {QStringLiteral("Ycrxm"), TextOf(t, QStringLiteral("Ycrxm"))},
                     {QStringLiteral("Sxry"), TextOf(t, QStringLiteral("Sxry"))},
                     {QStringLiteral("Jsrxm"), TextOf(t, QStringLiteral("Jsrxm"))},
                     {QStringLiteral("Toaddr"), TextOf(t, QStringLiteral("Toaddr"))},
                     {QStringLiteral("Ccyy"), TextOf(t, QStringLiteral("Ccyy"))},
                     {QStringLiteral("Cclc"), odometer},
                     {QStringLiteral("Yjhcsj"), dateWithTime(expected, times.expected)},
                     {QStringLiteral("Ccbz"), TextOf(t, QStringLiteral("Ccbz"))},
                     {QStringLiteral("Czy"), SessionUserCode},
                     {QStringLiteral("sscd"), result.fleet},
                     {QStringLiteral("drq"), QDateTime(QDate::currentDate(), QTime(0, 0))},
                     {QStringLiteral("rsqdh"), number},
                     {QStringLiteral("yclx"), TextOf(t, QStringLiteral("yclx"))},
                     {QStringLiteral("hcsj"), QVariant(QMetaType(QMetaType::QDateTime))},
                     {QStringLiteral("wldw"), TextOf(t, QStringLiteral("wldw"))}},
                    connection);
            },
            {}, connection);
    } catch (const Refused& r) {
        return r.refusal;
    }
    // Copied out last, so a refused save leaves the caller's Saved as it was.
    if (saved) *saved = result;
    return std::nullopt;
}

std::optional<Refusal> FillSheet(const Texts& t, const Times& times) {
    if (TextOf(t, QStringLiteral("cphm")).isEmpty()) return Refusal{QStringLiteral("车牌号不能为空！"), QStringLiteral("cphm")};
    if (TextOf(t, QStringLiteral("Ccsj")).isEmpty()) return Refusal{QStringLiteral("出车时间不能为空！"), QStringLiteral("Ccsj")};
    const auto withTime = [](const QString& date, const QTime& time) { return date + QLatin1Char(' ') + Fmt::time(time); };
    // The user prints after the kind and a colon; without a kind, the name alone.
    const QString kind = TextOf(t, QStringLiteral("yclx"));
    const QString user = kind.isEmpty() ? TextOf(t, QStringLiteral("Ycrxm")) : kind + QLatin1Char(':') + TextOf(t, QStringLiteral("Ycrxm"));
    // Delete and insert share one local transaction, so the buffer holds this one row afterwards,
    // and a failed insert does not leave it empty.
    Transaction tx(kLocalDb);
    Query(kLocalDb).sql(QStringLiteral("delete from x_ccdyb  ")).exec();
    InsertRow(QStringLiteral("x_ccdyb"),
              {{QStringLiteral("cphm"), TextOf(t, QStringLiteral("cphm"))},
               {QStringLiteral("ccsj"), withTime(TextOf(t, QStringLiteral("Ccsj")), times.start)},
               {QStringLiteral("hcsj"), withTime(TextOf(t, QStringLiteral("Yjhcsj")), times.expected)},
               {QStringLiteral("cclc"), TextOf(t, QStringLiteral("Cclc"))},
               {QStringLiteral("ycbm"), TextOf(t, QStringLiteral("Ycbm"))},
               {QStringLiteral("ycr"), user},
               {QStringLiteral("sxry"), TextOf(t, QStringLiteral("Sxry"))},
               {QStringLiteral("jsy"), TextOf(t, QStringLiteral("Jsrxm"))},
               {QStringLiteral("ccyy"), TextOf(t, QStringLiteral("Ccyy"))},
               {QStringLiteral("toaddr"), TextOf(t, QStringLiteral("wldw"))},
               {QStringLiteral("ccbz"), TextOf(t, QStringLiteral("Ccbz"))},
               {QStringLiteral("qtsm"), QString()},
               {QStringLiteral("drq"), QDateTime(QDate::currentDate(), QTime(0, 0))},
               {QStringLiteral("czy"), SessionUserName},
               {QStringLiteral("djh"), TextOf(t, QStringLiteral("sqdh"))},
               {QStringLiteral("gsmc"), CompanyName}},
              kLocalDb);
    tx.commit();
    return std::nullopt;
}

QString ReturnOdometer(const QString& plate) { return vehicleValue(plate, QStringLiteral("sclcr")); }
QString FuelOdometer(const QString& plate) { return vehicleValue(plate, QStringLiteral("sclc")); }

// False both for another state and for a plate that is not in cl_cldab. It describes the moment of
// the query, which is why Save tests the state again within its update.
bool VehicleIn(const QString& plate, const QString& state) {
    Query q;
    q.sql(QStringLiteral("select * from cl_cldab where cphm= :cphm and dqzt= :dqzt  "))
        .bind(QStringLiteral("cphm"), plate)
        .bind(QStringLiteral("dqzt"), state)
        .open();
    return !q.isEmpty();
}

// ---------------------------------------------------------------- return

std::optional<OpenTrip> TripToReturn(const QString& plate) {
    // The highest iid comes first, and the fields below are read from that first row. A trip with
    // Hcsj filled is taken only when none is open: with iid 7 returned and iid 5 open, 5 is
    // chosen.
    Query q;
    q.sql(QStringLiteral("select * from cl_ccdjb where cphm= :cphm and Hcsj is null order by iid desc"))
        .bind(QStringLiteral("cphm"), plate)
        .open();
    if (q.isEmpty())
        q.sql(QStringLiteral("select * from cl_ccdjb where cphm= :cphm order by iid desc")).bind(QStringLiteral("cphm"), plate).open();
    if (q.isEmpty()) return std::nullopt;
    OpenTrip trip;
    trip.number = q.str(QStringLiteral("rsqdh"));
    trip.iid = q.integer(QStringLiteral("iid"));
    trip.plate = q.str(QStringLiteral("cphm"));
    trip.driver = q.str(QStringLiteral("Jsrxm"));
    trip.startOdometer = q.num(QStringLiteral("Cclc"));
    trip.start = q.dateTime(QStringLiteral("Ccsj"));
    return trip;
}

Archive::VehicleHold OpenDispatchHold() {
    // The text is a condition for a statement over cl_cldab, whose cphm it refers to from inside
    // the subquery; it takes no parameters, hence the empty list.
    return {QStringLiteral("exists (select iid from cl_ccdjb where cl_ccdjb.cphm= cl_cldab.cphm and cl_ccdjb.Hcsj is null)"), {}};
}

double DaysOut(const QDateTime& start, const QDateTime& back) {
    // A day has 86400 seconds: 36 hours are 129600 seconds and give 1.5, while 10 hours give
    // 0.4166... and are kept as 0.4.
    return RoundTo(1, double(start.secsTo(back)) / 86400.0);
}

const QList<LedgerItem>& LedgerItems() {
    // A column listed here must also be in ReturnNumbers: SaveReturn takes its amount from the
    // values read there, and one that is missing would count as 0 and have its ledger row removed.
    // Yfsr is the one income; the others keep the default false.
    static const QList<LedgerItem> items = {
        {QStringLiteral("Glbt"), QStringLiteral("公里补贴")}, {QStringLiteral("Clbt"), QStringLiteral("差旅补贴")},
        {QStringLiteral("Jbbt"), QStringLiteral("加班补贴")}, {QStringLiteral("Glf"), QStringLiteral("过路费")},
        {QStringLiteral("Xcf"), QStringLiteral("洗车费")},    {QStringLiteral("Tcf"), QStringLiteral("停车费")},
        {QStringLiteral("Jsf"), QStringLiteral("加水费")},    {QStringLiteral("Qtfy"), QStringLiteral("其它费用")},
        {QStringLiteral("Yfsr"), QStringLiteral("运费收入"), true},
    };
    return items;
}

const QList<ReturnNumber>& ReturnNumbers() {
    // The order decides the field names in returnForm, where the first entry becomes Edit3 and the
    // thirteenth Edit15.
    static const QList<ReturnNumber> numbers = {
        {QStringLiteral("Hclc"), QStringLiteral("回车里程")}, {QStringLiteral("Bcxc"), QStringLiteral("本次行程")},
        {QStringLiteral("Ccts"), QStringLiteral("出车天数")}, {QStringLiteral("Yfsr"), QStringLiteral("运费收入")},
        {QStringLiteral("Btbz"), QStringLiteral("补贴标准")}, {QStringLiteral("Glbt"), QStringLiteral("公里补贴")},
        {QStringLiteral("Clbt"), QStringLiteral("差旅补贴")}, {QStringLiteral("Jbbt"), QStringLiteral("加班补贴")},
        {QStringLiteral("Glf"), QStringLiteral("过路费")},    {QStringLiteral("Xcf"), QStringLiteral("洗车费")},
        {QStringLiteral("Tcf"), QStringLiteral("停车费")},    {QStringLiteral("Jsf"), QStringLiteral("加水费")},
        {QStringLiteral("Qtfy"), QStringLiteral("其它费用")},
    };
    return numbers;
}

// Can be run again for a trip already returned: the row is overwritten and the ledger amounts are
// adjusted rather than added. The trip supplies number, row, driver and start values, while the
// plate comes from the texts.
std::optional<Refusal> SaveReturn(const OpenTrip& trip, const Texts& t, const QTime& time, QString* fleetOut) {
    const QString plate = TextOf(t, QStringLiteral("cphm")).trimmed();
    if (plate.isEmpty()) return Refusal{QStringLiteral("车牌号码不能为空！"), QStringLiteral("cphm")};
    if (TextOf(t, QStringLiteral("Hcsj")).isEmpty()) return Refusal{QStringLiteral("回车时间不能为空！"), QStringLiteral("Hcsj")};
    QDate date;
    if (!Fmt::parseDate(TextOf(t, QStringLiteral("Hcsj")), &date))
        return Refusal{QStringLiteral("回车时间不是有效的日期！"), QStringLiteral("Hcsj")};
    // Holds the parsed numbers by column, used from here on in place of the texts. The loop below
    // refuses the first one that is unreadable or out of range, before a transaction exists.
    QHash<QString, double> amounts;
    for (const ReturnNumber& n : ReturnNumbers()) {
        double v = 0;
        if (!Master::ParseNumberText(TextOf(t, n.column), &v)) return Refusal{n.label + QStringLiteral("不是有效的数字！"), n.column};
        if (!Money::inRange(v)) return Refusal{OutOfRangeMessage(n.label), n.column};
        amounts.insert(n.column, v);
    }
    // A return odometer below the dispatch's is a mistyped odometer, whatever distance the
    // clerk typed over: kept, it would become the vehicle's odometer for every later trip.
    // 0 says the odometer is not known.
    if (const double odometer = amounts.value(QStringLiteral("Hclc"));
        odometer != 0 && Money::compare(odometer, trip.startOdometer) < 0)
        return Refusal{kReturnBelowStart, QStringLiteral("Hclc")};
    // The distance and the allowance it drives are never kept negative.
    for (const char* column : {"Bcxc", "Glbt"}) {
        // With an odometer of 0 the comparison above does not apply. If the trip started at 1000,
        // the dialog computes 0 - 1000 = -1000 as the distance, and this check refuses it until a
        // distance that is not negative is typed. The refusal names Hclc for both columns, because
        // both values derive from it.
        const QString name = QString::fromLatin1(column);
        if (Money::compare(amounts.value(name), 0) < 0) {
            for (const ReturnNumber& n : ReturnNumbers())
                if (n.column == name) return Refusal{n.label + QStringLiteral("不能为负数！"), QStringLiteral("Hclc")};
        }
    }
    // The days out follow from the return date and time as saved, whatever the field showed.
    if (trip.start.isValid())
        amounts.insert(QStringLiteral("Ccts"), DaysOut(trip.start, dateWithTime(date, time).toDateTime()));
    if (auto r = Master::CheckTextLengths(QStringLiteral("cl_ccdjb"),
                         {{QStringLiteral("Tcwz"), QStringLiteral("停放位置"), TextOf(t, QStringLiteral("Tcwz"))},
                          {QStringLiteral("Hcbz"), QStringLiteral("回车备注"), TextOf(t, QStringLiteral("Hcbz"))}}))
        return r;

    // A return of this trip whose commit went unanswered is looked for first: saved again,
    // its allowances would not be booked twice, but the clerk is told it was done.
    const QString entry = QStringLiteral("return:") + trip.number;
    SaveMarks::requireNotDone(entry);
    Transaction tx;
    const QString fleet = Master::VehicleFleet(plate);
    ColumnValues values = {{QStringLiteral("Hcsj"), dateWithTime(date, time)}};
    // At this point values holds just Hcsj, and values.first() hands that pair on. The mark thus
    // names this number with this return time, so that an earlier return of the same trip at
    // another time is not mistaken for this save.
    SaveMarks::note(entry, QStringLiteral("cl_ccdjb"), {{QStringLiteral("rsqdh"), trip.number}, values.first()});
    for (const ReturnNumber& n : ReturnNumbers()) values.append({n.column, amounts.value(n.column)});
    values.append({QStringLiteral("Tcwz"), TextOf(t, QStringLiteral("Tcwz"))});
    values.append({QStringLiteral("Hcbz"), TextOf(t, QStringLiteral("Hcbz"))});
    // No row with this number means the dispatch is gone; the function then leaves the transaction
    // without a commit.
    if (UpdateRows(QStringLiteral("cl_ccdjb"), values, {{QStringLiteral("rsqdh"), trip.number}}) == 0)
        return Refusal{QStringLiteral("此车的出车记录已被删除，不能回车！"), QString()};
    UpdateRows(QStringLiteral("cl_cldab"), {{QStringLiteral("dqzt"), kAvailable}}, {{QStringLiteral("cphm"), plate}});
    for (const LedgerItem& item : LedgerItems()) {
        const double amount = amounts.value(item.column);
        // Number, row and category together identify a ledger row. A Glf first saved as 30 and
        // later as 50 is changed in place by setAmount; saved later as 0 it is removed. A row is
        // inserted only when setAmount reports that it changed none.
        const Ledger::Match match{trip.number, trip.iid, item.fylb};
        if (amount == 0) {
            Ledger::remove(match);
            continue;
        }
        if (Ledger::setAmount(match, amount) > 0) continue;
        Ledger::Row row;
        row.riid = trip.iid;
        row.cphm = plate;
        row.fsrq = QDateTime(date, QTime(0, 0));
        row.fylb = item.fylb;
        row.je = amount;
        row.jsrxm = trip.driver;
        row.czy = SessionUserCode;
        row.sscd = fleet;
        row.srbz = item.income ? Ledger::kIncome : Ledger::kExpense;
        row.djh = trip.number;
        Ledger::insert(row);
    }
    // 0 means unknown here as well, so the vehicle keeps the odometer it had.
    if (const double odometer = amounts.value(QStringLiteral("Hclc")); odometer != 0)
        UpdateRows(QStringLiteral("cl_cldab"), {{QStringLiteral("sclcr"), odometer}}, {{QStringLiteral("cphm"), plate}});
    tx.commit();
    if (fleetOut) *fleetOut = fleet;
    return std::nullopt;
}

}  // namespace Dispatch

// ---------------------------------------------------------------- status board

namespace Board {

void LoadVehicles(Query& q, const Filters& f) {
    q.sql(QStringLiteral("select * from cl_cldab where cphm like :cphm  "))
        .bind(QStringLiteral("cphm"), Search::Pattern(f.plate, Search::Match::Prefix));
    const auto choose = [&q](const QString& value, const QString& column) {
        // An empty text adds no condition, like 所有: a box whose list could not be read has an
        // empty text and must not hide every vehicle.
        if (value.isEmpty() || value == kAll) return;
        q.add(QStringLiteral(" and %1= :%1 ").arg(column)).bind(column, value);
    };
    choose(f.state, QStringLiteral("dqzt"));
    choose(f.brand, QStringLiteral("clpp"));
    choose(f.model, QStringLiteral("clxh"));
    // An operator tied to one fleet gets that fleet whatever the filter says; the filter counts
    // when the session covers kAllFleets.
    const QString fleet = SessionFleet != kAllFleets ? SessionFleet : f.fleet;
    if (!fleet.isEmpty() && fleet != kAllFleets) q.add(QStringLiteral(" and Sscd= :Sscd ")).bind(QStringLiteral("Sscd"), fleet);
    q.add(QStringLiteral(" order by clpp, iid ")).open();
}

Choices FilterChoices() {
    const auto values = [](const QString& column, const QString& first) {
        QStringList out{first};
        Query q;
        // The column name goes into the statement as text, so this helper must be called with
        // fixed names, as below. Empty values are left out of the list, since choosing one would
        // filter nothing.
        q.sql(QStringLiteral("select distinct %1 from cl_cldab order by %1").arg(column)).open();
        for (q.first(); !q.eof(); q.next())
            if (const QString v = q.str(column); !v.isEmpty()) out << v;
        return out;
    };
    return {values(QStringLiteral("clpp"), kAll), values(QStringLiteral("clxh"), kAll),
            values(QStringLiteral("sscd"), kAllFleets)};
}

QString PictureFile(const QString& state) {
    using namespace Dispatch;
    const QString name = (state == kAvailable || state == kOut || state == kInRepair) ? state : kOther;
    return QStringLiteral("backpic/") + name + QStringLiteral(".bmp");
}

// BoardTile::paint splits this text again by cutting off the length of the trimmed plate, so the
// plate must stay in front.
QString Caption(const QString& plate, const QString& brand) { return plate.trimmed() + QLatin1Char(' ') + brand.trimmed(); }

std::optional<Info> InfoOf(const QString& plate) {
    using namespace Dispatch;
    Query v;
    v.sql(QStringLiteral("select * from cl_cldab where cphm= :cphm ")).bind(QStringLiteral("cphm"), plate).open();
    if (v.isEmpty()) return std::nullopt;
    const QString state = v.str(QStringLiteral("dqzt"));
    // Names the table that tells why a vehicle is away, the column that orders its rows and the
    // lines to show. For kAvailable it stays empty, and the text ends with the vehicle's own
    // lines.
    struct Activity {
        QString table, order;
        QList<std::pair<const char*, const char*>> lines;
    };
    Activity activity;
    if (state == kOut) {
        activity = {QStringLiteral("cl_ccdjb"), QStringLiteral("ccsj"),
                    {{"出车时间：", "ccsj"}, {"目的地：", "toaddr"}, {"出车原因：", "Ccyy"}, {"预计回车时间：", "Yjhcsj"}}};
    } else if (state == kInRepair) {
        activity = {QStringLiteral("cl_wbjlb"), QStringLiteral("sxrq"),
                    {{"送修日期：", "sxrq"}, {"修理厂名：", "Xlcmc"}, {"送修原因：", "sxyy"}, {"预计取车时间：", "Yjqcrq"}}};
    } else if (state == kOther) {
        activity = {QStringLiteral("cl_bsjb"), QStringLiteral("kssj"),
                    {{"开始时间：", "kssj"}, {"结束时间：", "jssj"}, {"驾驶员编号：", "Jsrbh"}, {"驾驶员姓名：", "Jsrxm"}}};
    } else if (state != kAvailable) {
        return std::nullopt;
    }
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    for (const auto& [label, column] : {std::pair{"车牌号：", "cphm"}, {"车型号：", "clxh"}, {"颜色：", "clys"}, {"类型：", "cllx"},
                                        {"载重吨：", "zzd"}, {"座位数：", "zws"}, {"油耗：", "clyh"}})
        text += QString::fromUtf8(label) + Fmt::cell(v.value(QString::fromLatin1(column))) + crlf;
    if (!activity.table.isEmpty()) {
        Query a;
        try {
            a.sql(QStringLiteral("select * from %1 where cphm= :cphm order by %2, iid").arg(activity.table, activity.order))
                .bind(QStringLiteral("cphm"), plate)
                .open();
            // Rows are in ascending order, with iid settling equal dates, so the last row is the
            // latest activity.
            a.setRow(a.rowCount() - 1);
        } catch (const DbError&) {
            a.close();   // the activity stays unknown: its lines show no values
        }
        QStringList lines;
        // Without a row the labels still appear, with nothing after them. The join sets breaks
        // between the lines and none at the end: seven vehicle lines and four here make eleven.
        for (const auto& [label, column] : activity.lines)
            lines << QString::fromUtf8(label) +
                         (a.isOpen() && !a.eof() ? Fmt::cell(a.value(QString::fromLatin1(column))) : QString());
        text += lines.join(crlf);
    }
    return Info{QStringLiteral("车辆状态：") + state, text};
}

}  // namespace Board
