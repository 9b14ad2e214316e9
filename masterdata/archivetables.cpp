/*
 * Builds the definitions that drive the vehicle, driver, fuel card and top-up screens: which SQL a
 * search puts together, which columns an add or an edit writes, and which checks run on the input.
 * A search is a head, the condition pieces tied to numbered search boxes, and a tail, so the texts
 * must join into one valid statement. The edit part is set beside the add part or copied from it
 * and then narrowed, which makes the order of assignments matter. The listing functions and the
 * advanced vehicle search instead build and open the query they are given, with the fleet scope
 * added.
 */
#include "masterdata/mastertables.h"

#include "core/formats.h"
#include "core/rights.h"
#include "core/search.h"
#include "core/session.h"
#include "masterdata/archiverules.h"

// The tables of the vehicle archive, the drivers and the fuel cards.
namespace Tables {

namespace {

Column text(const char* name) { return Column{QString::fromUtf8(name), Kind::Text}; }
Column number(const char* name) { return Column{QString::fromUtf8(name), Kind::Number}; }
Column dateTime(const char* name) { return Column{QString::fromUtf8(name), Kind::DateTime}; }

// The value to compare with is left empty here; notAllFleets, the one NotEqual check, fills it in
// afterwards.
Check check(Check::Type type, const char* column, const char* message, bool focus) {
    return Check{type, QString::fromUtf8(column), QString::fromUtf8(message), focus, {}};
}
Check required(const char* column, const char* message, bool focus = true) {
    return check(Check::Required, column, message, focus);
}
Check dateCheck(const char* column, const char* message) { return check(Check::DateTime, column, message, false); }
Check numberCheck(const char* column, const char* message) { return check(Check::Number, column, message, true); }
// The entry for all fleets is offered in the fleet choices but is not a fleet a row can belong to,
// so this check compares the column with kAllFleets and refuses a match.
Check notAllFleets(const char* column) {
    Check c = check(Check::NotEqual, column, "所属车队不能为“管理所有车队”！", false);
    c.value = kAllFleets;
    return c;
}

// `box` is the position of the search box, and `params` names the placeholders in `condition`.
// `always` is set for the first piece where the head ends in a bare "where": that piece has no
// leading "and" and must be present even if its box is blank, or the statement would break.
SearchPiece piece(int box, const char* condition, QStringList params, Match match, bool always = false) {
    return SearchPiece{box, QString::fromUtf8(condition), params, match, always};
}

}  // namespace

// Returns the names as the table holds them, blanks and the kAllFleets entry included; callers
// that need a tidy list filter it, as FleetChoices does.
QStringList FleetNames() { return ColumnTexts(QStringLiteral("select * from cl_sscdb order by iid "), QStringLiteral("sscd")); }

// Puts kAllFleets first, then the named fleets in iid order. The contains test matters because the
// fleet table can itself hold the kAllFleets name: rows kAllFleets, A, blank, A give just
// kAllFleets, A.
QStringList FleetChoices(FleetSource source) {
    if (source == FleetSource::VehicleFleets) return VehicleFleetNames();
    QStringList out{kAllFleets};
    for (const QString& f : FleetNames())
        if (!f.isEmpty() && !out.contains(f)) out << f;
    return out;
}

// Offers only fleets that some vehicle row uses. "distinct" already removes repeats, and the
// checks in Vehicles() refuse kAllFleets as a vehicle's fleet, so only blanks are dropped here.
QStringList VehicleFleetNames() {
    QStringList out{kAllFleets};
    for (const QString& f : ColumnTexts(QStringLiteral("select distinct sscd from cl_cldab order by sscd "), QStringLiteral("sscd")))
        if (!f.isEmpty()) out << f;
    return out;
}

// The condition 1=1 gives AppendFleetScope a where clause to extend, so the statement is valid
// whether or not it adds anything. The query is left open for the caller.
void ListVehicles(Query& q) {
    q.sql(QStringLiteral("select * from cl_cldab where 1=1 "));
    Search::AppendFleetScope(q);
    q.add(QStringLiteral(" order by iid ")).open();
}

void ListDrivers(Query& q) {
    q.sql(QStringLiteral("select * from cl_jsyb where 1=1 "));
    Search::AppendFleetScope(q);
    q.add(QStringLiteral(" order by iid ")).open();
}

namespace {

// Pairs the caption shown to the user with its column in cl_cldab. The caption is also the key
// AdvancedVehicleSearch looks up, so changing it here changes both the choice and the match.
const QList<QPair<QString, QString>>& advancedConditions() {
    static const QList<QPair<QString, QString>> list = {
        {QStringLiteral("车辆品牌"), QStringLiteral("clpp")}, {QStringLiteral("车辆型号"), QStringLiteral("clxh")},
        {QStringLiteral("车辆类型"), QStringLiteral("cllx")}, {QStringLiteral("发动机号"), QStringLiteral("fdjh")},
        {QStringLiteral("车架号"), QStringLiteral("cjh")},     {QStringLiteral("供应商"), QStringLiteral("gysmc")},
        {QStringLiteral("所属部门"), QStringLiteral("ssbm")}, {QStringLiteral("驾驶员"), QStringLiteral("jsyxm")},
        {QStringLiteral("所属车主"), QStringLiteral("sscz")}, {QStringLiteral("车主手机"), QStringLiteral("czsjhm")},
    };
    return list;
}

}  // namespace

// The blank entry at the end lets the user choose no condition; it matches no caption, so
// AdvancedVehicleSearch returns false for it.
QStringList AdvancedVehicleConditions() {
    QStringList out;
    for (const auto& c : advancedConditions()) out << c.first;
    out << QString();
    return out;
}

// Returns false and leaves `q` untouched if the caption is not in the list; otherwise `q` is open
// on return, even if no row matched. The column name serves as placeholder too: 车架号 gives "where
// cjh like :cjh", with the text bound as a prefix pattern.
bool AdvancedVehicleSearch(Query& q, const QString& condition, const QString& text) {
    for (const auto& [caption, column] : advancedConditions()) {
        if (caption != condition) continue;
        // The column comes from the fixed list above, never from the user's text.
        q.sql(QStringLiteral("select * from cl_cldab where %1 like :%1 ").arg(column))
            .bind(column, Pattern(text, Match::Prefix));
        Search::AppendFleetScope(q);
        q.add(QStringLiteral(" order by iid ")).open();
        return true;
    }
    return false;
}

TableDef Vehicles() {
    TableDef d;
    d.table = QStringLiteral("cl_cldab");
    d.search.head = QStringLiteral("select * from cl_cldab where ");
    // The plate piece is always present and the others start with "and". A plate and a state, with
    // the other boxes blank, give "where cphm like :cphm  and dqzt= :dqzt" before the order
    // clause.
    d.search.pieces = {piece(0, "cphm like :cphm ", {QStringLiteral("cphm")}, Match::Prefix, true),
                       piece(1, " and ykbh= :ykbh ", {QStringLiteral("ykbh")}, Match::Exact),
                       piece(2, " and dqzt= :dqzt ", {QStringLiteral("dqzt")}, Match::Exact)};
    d.search.pieces << Search::FleetPiece(3);   // the fleet box
    d.search.tail = QStringLiteral(" order by iid ");

    d.add.table = d.table;
    d.add.columns = {text("Cphm"),  text("Clpp"),   text("Clxh"),     text("Clys"),    text("Cllx"),
                     number("Zzd"), number("Zws"),  number("Clyh"),   number("Cslc"),  text("Fdjh"),
                     text("Cjh"),   text("Gysmc"),  number("Gmjg"),   dateTime("Gmrq"), text("Jsyxm"),
                     text("Ssbm"),  text("Dqzt"),   text("Sscz"),     text("Czsjhm"), text("Sscd"),
                     text("Ykbh"),  text("Bz"),     text("Sfty"),     number("sclc"),  text("sfzh"),
                     text("yyfs")};
    // Shared by add and edit, so both refuse the same malformed numbers; appended last to each
    // list.
    const QList<Check> numbers = {numberCheck("Zzd", "载重吨格式不对！"), numberCheck("Zws", "座位数格式不对！"),
                                  numberCheck("Clyh", "车辆油耗格式不对！"), numberCheck("Cslc", "初始里程格式不对！"),
                                  numberCheck("Gmjg", "购入价格格式不对！")};
    d.add.checks = {required("Sscd", "所属车队不能为空！", false),
                    notAllFleets("Sscd"),
                    required("Cphm", "车牌号码不能为空！"),
                    required("Clpp", "车牌品牌不能为空！"),
                    required("Gmrq", "购入日期不能为空！"),
                    required("Dqzt", "当前状态不能为空！"),
                    dateCheck("Gmrq", "购入日期格式不对！"),
                    required("yyfs", "运营方式不能为空！")};
    d.add.checks << numbers;
    d.add.duplicateColumns = {QStringLiteral("Cphm")};
    d.add.duplicateMessage = QStringLiteral("存在相同的车牌号码不能保存！");
    d.add.duplicateFocus = QStringLiteral("Cphm");

    // An edit keeps the plate; the last-fill odometer sclc follows a corrected 初始里程 only
    // while the vehicle has no fuel record (CarryInitialOdometer).
    d.edit.table = d.table;
    // The comparison is case-sensitive: both names must be spelled as in the add columns, or the
    // plate or sclc would slip into the edit. Of the 26 add columns, 24 remain.
    for (const Column& c : d.add.columns)
        if (c.name != QLatin1String("Cphm") && c.name != QLatin1String("sclc")) d.edit.columns << c;
    // The same eight checks as for an add, in another order. The plate is still required though it
    // is not written, and no duplicate check is set because an edit cannot change it.
    d.edit.checks = {required("Cphm", "车牌号码不能为空！"),
                     required("Clpp", "车牌品牌不能为空！"),
                     required("yyfs", "运营方式不能为空！"),
                     required("Gmrq", "购入日期不能为空！"),
                     required("Dqzt", "当前状态不能为空！"),
                     dateCheck("Gmrq", "购入日期格式不对！"),
                     required("Sscd", "所属车队不能为空！", false),
                     notAllFleets("Sscd")};
    d.edit.checks << numbers;
    d.edit.alsoWrite = [](const Master::Saved& saved) {
        Archive::CarryInitialOdometer(saved.iid, saved.value(QStringLiteral("Cslc")).toDouble());
    };
    d.nameColumn = QStringLiteral("cphm");
    return d;
}

TableDef Drivers() {
    TableDef d;
    d.table = QStringLiteral("cl_jsyb");
    d.search.head = QStringLiteral("select * from cl_jsyb where 1<>0 ");
    // Each box searches two columns, so its text is bound twice. The placeholders t0 to t3 differ
    // because both pieces can stand in one statement.
    d.search.pieces = {piece(0, " and (pyzjh like :t0 or ygxm like :t1)", {QStringLiteral("t0"), QStringLiteral("t1")},
                             Match::Prefix),
                       piece(1, " and (tell like :t2 or sjhm like :t3)", {QStringLiteral("t2"), QStringLiteral("t3")},
                             Match::Prefix)};
    d.search.pieces << Search::FleetPiece(2);   // the fleet box
    d.search.tail = QStringLiteral(" order by iid ");

    d.add.table = d.table;
    d.add.columns = {text("Pyzjh"),    text("Ygxm"), text("Bmmc"),     text("zw"),      text("Xb"),
                     text("Csrq"),     text("Mz"),   text("jg"),       text("Sfzh"),    text("Xl"),
                     text("Byxx"),     text("Tell"), text("Sjhm"),     text("Email"),   text("Addr"),
                     dateTime("Rzrq"), text("Sfty"), text("Jsyzh"),    dateTime("Fzrq"), number("Yxqx"),
                     text("Zjcx"),     text("Fzjg"), number("Jl"),     dateTime("Nsdq"), text("bz"),
                     text("sscd"),     text("bxrq"), text("cyzh")};
    // The checks common to add and edit are split in two so that an add can place its own between
    // them: 7 + 2 + 6 for an add, 7 + 6 for an edit, which does not require 驾龄 and 有效期限.
    const QList<Check> head = {required("sscd", "所属车队不能为空！", false),
                               notAllFleets("sscd"),
                               required("Ygxm", "驾驶员姓名不能为空！", false),
                               required("Bmmc", "所属部门不能为空！", false),
                               required("Jsyzh", "驾驶员号码不能为空！", false),
                               required("Fzrq", "领证日期不能为空！", false),
                               required("Nsdq", "年审到期不能为空！", false)};
    const QList<Check> tail = {required("Rzrq", "入职日期不能为空！", false),
                               dateCheck("Rzrq", "入职日期格式不对！"),
                               dateCheck("Fzrq", "领证日期格式不对！"),
                               dateCheck("Nsdq", "年审到期格式不对！"),
                               numberCheck("Yxqx", "有效期限格式不对！"),
                               numberCheck("Jl", "驾龄格式不对！")};
    d.add.checks = head;
    d.add.checks << required("Jl", "驾龄不能为空！", false) << required("Yxqx", "有效期限不能为空！", false) << tail;
    d.add.duplicateColumns = {QStringLiteral("Jsyzh")};
    d.add.duplicateMessage = QStringLiteral("存在相同的驾驶员号码，不能保存！");
    // Copies the table, columns and duplicate settings as they stand now, so changes to d.add
    // meant for both must come before this line. The licence number stays among the edit's columns
    // and can therefore change.
    d.edit = d.add;
    d.edit.checks = head + tail;
    d.edit.duplicateColumns.clear();   // a changed number is refused by the unique index
    d.nameColumn = QStringLiteral("ygxm");
    return d;
}

TableDef FuelCards() {
    TableDef d;
    d.table = QStringLiteral("cl_ykxxb");
    d.load = AllRows(d.table);
    d.fleet = FleetScope::NoFleetScope;
    d.search.head = QStringLiteral("select * from cl_ykxxb where ");
    // The "or" needs no parentheses only because no further condition follows it. Another piece
    // starting with "and" would bind to the ykdw half alone; TopUps has the parenthesised form.
    d.search.pieces = {piece(0, "ykbh like :ykbh or ykdw like :ykdw ", {QStringLiteral("ykbh"), QStringLiteral("ykdw")},
                             Match::Prefix, true)};
    d.search.tail = QStringLiteral("order by iid ");
    d.add.table = d.table;
    d.add.columns = {text("ykbh"), dateTime("Fkrq"), text("Jsr"), text("Ykdw"), number("Dqye"), text("Bz"), text("sfty")};
    d.add.checks = {required("ykbh", "油卡编号不能为空！"), required("Fkrq", "发卡日期不能为空！"),
                    required("Dqye", "当前余额不能为空！"), dateCheck("Fkrq", "发卡日期格式不对！"),
                    numberCheck("Dqye", "当前余额格式不对！")};
    d.add.duplicateColumns = {QStringLiteral("ykbh")};
    d.add.duplicateMessage = QStringLiteral("存在相同的油卡编号，不能保存！");
    d.add.duplicateFocus = QStringLiteral("ykbh");
    // An edit never writes the balance: only top-ups and spending change it.
    d.edit.table = d.table;
    // The card number is left out as well, so an edit cannot rename a card.
    d.edit.columns = {dateTime("Fkrq"), text("Jsr"), text("Ykdw"), text("Bz"), text("sfty")};
    // These still require the card number and the balance, so the edit's texts must contain both
    // although neither is written.
    d.edit.checks = d.add.checks;
    d.nameColumn = QStringLiteral("ykbh");
    return d;
}

TableDef TopUps() {
    TableDef d;
    d.table = QStringLiteral("cl_ykczb");
    d.load = AllRows(d.table);
    d.fleet = FleetScope::NoFleetScope;
    d.search.head = QStringLiteral("select * from cl_ykczb where ");
    d.search.pieces = {piece(0, "(ykbh like :ykbh or ykdw like :ykdw) ", {QStringLiteral("ykbh"), QStringLiteral("ykdw")},
                             Match::Prefix, true)};
    // Boxes 1 and 2 limit drq to a range of days, and a blank or absent box adds no condition. The
    // lower bound is the start of its day, so from 2024-03-01 includes a top-up at 00:00 that day.
    // UpToCondition and UpTo belong together: one writes the comparison, the other the value it
    // expects.
    d.search.extra = [](Query& q, const QStringList& boxes) {
        if (!boxes.value(1).isEmpty())
            q.add(QStringLiteral(" and drq>= :rq0 ")).bind(QStringLiteral("rq0"), Fmt::requireDate(boxes.value(1)).startOfDay());
        if (!boxes.value(2).isEmpty())
            q.add(Search::UpToCondition(QStringLiteral("drq"), QStringLiteral("rq1")))
                .bind(QStringLiteral("rq1"), Search::UpTo(Fmt::requireDate(boxes.value(2))));
    };
    d.search.tail = QStringLiteral("  order by iid ");
    d.nameColumn = QStringLiteral("ykbh");
    return d;
}

}  // namespace Tables
