#include "masterdata/mastertables.h"

#include "core/db/database.h"
#include "core/rights.h"
#include "core/search.h"
#include "core/textlimits.h"

#include <QDateTime>

namespace Tables {

namespace {

QList<Column> texts(std::initializer_list<const char*> names) {
    QList<Column> out;
    for (const char* n : names) out << Column{QString::fromUtf8(n), Kind::Text};
    return out;
}

Check required(const char* column, const char* message, bool focus = true) {
    return Check{Check::Required, QString::fromUtf8(column), QString::fromUtf8(message), focus};
}

Check dateCheck(const char* column, const char* message) {
    return Check{Check::DateTime, QString::fromUtf8(column), QString::fromUtf8(message), false};
}

SearchPiece piece(int box, const char* condition, QStringList params, Match match = Match::Prefix,
                  bool always = false) {
    return SearchPiece{box, QString::fromUtf8(condition), params, match, always};
}

}  // namespace

TableDef RecordTable(const QString& table, const QString& dateColumn, Match plate, FleetScope fleet) {
    TableDef d;
    d.table = table;
    d.fleet = fleet;
    d.reload = AllRows(table);
    d.search.head = QStringLiteral("select * from %1 where 1=1 ").arg(table);
    d.search.pieces = {Search::PlatePiece(0, plate), Search::DateFrom(1, dateColumn), Search::DateTo(2, dateColumn)};
    if (fleet != FleetScope::NoFleetScope) d.search.pieces << Search::FleetPiece(fleet == FleetScope::Box ? 3 : -1);
    d.search.tail = QStringLiteral(" order by iid ");
    d.add.table = table;
    d.edit.table = table;
    return d;
}

TableDef CodeNames() {
    TableDef d;
    d.table = QStringLiteral("cl_xtbmb");
    d.load = AllRows(d.table);
    d.fleet = FleetScope::NoFleetScope;
    d.search.head = QStringLiteral("select * from cl_xtbmb where 1<>0 ");
    d.search.pieces = {piece(0, " and pyzjh like :pyzjh ", {QStringLiteral("pyzjh")}),
                       piece(1, " and bmmc like :bmmc ", {QStringLiteral("bmmc")})};
    d.search.tail = QStringLiteral(" order by iid ");
    d.add.table = d.table;
    d.add.columns = texts({"pyzjh", "bmmc"});
    d.add.checks = {required("bmmc", "编码名称不能为空！")};
    d.edit = d.add;
    d.nameColumn = QStringLiteral("bmmc");
    return d;
}

TableDef Departments() {
    TableDef d;
    d.table = QStringLiteral("cl_bmb");
    d.load = AllRows(d.table);
    d.fleet = FleetScope::NoFleetScope;
    // The first condition always applies: an empty box matches every non-null quick code.
    d.search.head = QStringLiteral("select * from cl_bmb ");
    d.search.pieces = {piece(0, " where pyzjh like :pyzjh  ", {QStringLiteral("pyzjh")}, Match::Prefix, true),
                       piece(1, " and bmmc like :bmmc ", {QStringLiteral("bmmc")})};
    d.add.table = d.table;
    d.add.columns = texts({"pyzjh", "bmmc", "fzr", "tell", "bz"});
    d.add.checks = {required("bmmc", "部门名称不能为空！")};
    d.add.duplicateColumns = {QStringLiteral("bmmc")};
    d.add.duplicateMessage = QStringLiteral("存在相同部门名称的记录，不能保存！");
    d.edit = d.add;
    d.nameColumn = QStringLiteral("bmmc");
    return d;
}

TableDef Fleets() {
    TableDef d;
    d.table = QStringLiteral("cl_sscdb");
    d.load = AllRows(d.table);
    // The fleets themselves: every operator chooses among all of them.
    d.fleet = FleetScope::NoFleetScope;
    d.add.table = d.table;
    d.add.columns = texts({"sscd"});
    d.add.checks = {required("sscd", "所属车队不能为空")};
    d.edit = d.add;
    d.nameColumn = QStringLiteral("sscd");
    return d;
}

TableDef PartnerUnits() {
    TableDef d;
    d.table = QStringLiteral("cl_wldwb");
    d.load = AllRows(d.table);
    d.fleet = FleetScope::NoFleetScope;
    d.search.head = QStringLiteral("select * from cl_wldwb where 1<>0 ");
    d.search.pieces = {piece(0, " and (pyzjh like :t0 or gsmc like :t1)", {QStringLiteral("t0"), QStringLiteral("t1")}),
                       piece(1, " and (tell like :t2 or czhm like :t3)", {QStringLiteral("t2"), QStringLiteral("t3")})};
    d.search.tail = QStringLiteral(" order by iid ");
    d.add.table = d.table;
    d.add.columns = texts({"Gsmc", "Pyzjh", "Dwlx", "Dwdz", "Yzbm", "Tell", "Czhm", "Lxr", "Gszh", "Gskhh", "Gswz",
                           "Email", "Bz", "Sfty"});
    d.add.checks = {required("Gsmc", "单位名称不能为空！", false)};
    d.add.duplicateColumns = {QStringLiteral("Gsmc")};
    d.add.duplicateMessage = QStringLiteral("存在相同单位名称，不能保存！");
    d.edit = d.add;
    d.nameColumn = QStringLiteral("gsmc");
    return d;
}

TableDef UnitTypes() {
    TableDef d;
    d.table = QStringLiteral("cl_wldwlxb");
    d.load = AllRows(d.table);
    d.fleet = FleetScope::NoFleetScope;
    d.add.table = d.table;
    d.add.columns = {Column{QStringLiteral("wldwlx"), Kind::Text, QStringLiteral("单位类型")}};
    d.add.checks = {required("wldwlx", "单位类型不能为空！", false)};
    d.add.duplicateColumns = {QStringLiteral("wldwlx")};
    d.add.duplicateMessage = QStringLiteral("存在相同的记录！");
    d.edit = d.add;
    d.nameColumn = QStringLiteral("wldwlx");
    return d;
}

TableDef Employees() {
    TableDef d;
    d.table = QStringLiteral("cl_ygb");
    d.load = AllRows(d.table);
    d.fleet = FleetScope::NoFleetScope;
    d.search.head = QStringLiteral("select * from cl_ygb where 1<>0 ");
    d.search.pieces = {piece(0, " and (pyzjh like :t0 or ygxm like :t1)", {QStringLiteral("t0"), QStringLiteral("t1")}),
                       piece(1, " and (tell like :t2 or sjhm like :t3)", {QStringLiteral("t2"), QStringLiteral("t3")})};
    d.search.tail = QStringLiteral(" order by iid ");
    d.add.table = d.table;
    d.add.columns = texts({"pyzjh", "Ygxm", "Bmmc", "zw", "Xb", "Csrq", "Mz", "jg", "Sfzh", "Xl", "Byxx", "Tell",
                           "Sjhm", "Email", "Addr", "Rzrq", "bz", "Sfty", "bxrq"});
    d.add.duplicateColumns = {QStringLiteral("Ygxm")};
    d.add.duplicateMessage = QStringLiteral("存在相同的员工姓名！");
    d.edit = d.add;
    d.add.checks = {required("Ygxm", "员工姓名不能为空！"), required("Bmmc", "所属部门不能为空！"),
                    dateCheck("Rzrq", "入职日期格式不对！")};
    d.edit.checks = {required("Ygxm", "员工姓名不能为空！"), required("Bmmc", "所属部门不能为空！")};
    d.nameColumn = QStringLiteral("ygxm");
    return d;
}

TableDef Products() {
    TableDef d;
    d.table = QStringLiteral("x_hwmcb");
    // No load of its own: the list runs its search on show, and after an add or a delete.
    d.search.head = QStringLiteral("select * from x_hwmcb where ");
    d.search.pieces = {piece(0, " spmc like :spmc or pyzjh like :pyzjh ", {QStringLiteral("spmc"), QStringLiteral("pyzjh")},
                             Match::Contains, true)};
    d.search.tail = QStringLiteral("order by spmc  ");
    d.add.table = d.table;
    d.add.columns = texts({"spmc", "xhgg", "dw", "pyzjh"});
    d.add.checks = {required("spmc", "货品名称不能为空！", false)};
    d.add.duplicateColumns = {QStringLiteral("spmc"), QStringLiteral("xhgg")};
    d.add.duplicateMessage = QStringLiteral("存在相同记录！");
    d.edit = d.add;
    d.edit.checks.clear();
    d.nameColumn = QStringLiteral("spmc");
    return d;
}

TableDef Parts() {
    TableDef d;
    d.table = QStringLiteral("cl_pjb");
    d.load = AllRows(d.table);
    d.fleet = FleetScope::NoFleetScope;
    d.search.head = QStringLiteral("select * from cl_pjb where ");
    d.search.pieces = {piece(0, "(pyzjh like :t0 or pjmc like :t1) ", {QStringLiteral("t0"), QStringLiteral("t1")},
                             Match::Prefix, true),
                       piece(1, " and pjbm= :pjbm ", {QStringLiteral("pjbm")}, Match::Exact)};
    d.search.tail = QStringLiteral(" order by iid ");
    d.add.table = d.table;
    d.add.columns = texts({"pjbm", "Pjmc", "Pyzjh", "Xhgg", "Jldw"});
    d.add.columns << Column{QStringLiteral("Dj"), Kind::Number};
    d.add.columns << texts({"czy", "bz", "sfty"});
    d.add.checks = {required("pjbm", "配件编码不能为空！"), required("Pjmc", "配件名称不能为空！")};
    d.edit = d.add;
    d.edit.columns.removeFirst();  // the code is fixed once saved
    d.nameColumn = QStringLiteral("pjmc");
    return d;
}

TableDef Guests() {
    TableDef d;
    d.table = QStringLiteral("cl_gbxxb");
    d.load = AllRows(d.table);
    d.fleet = FleetScope::NoFleetScope;
    d.search.head = QStringLiteral("select * from cl_gbxxb where 1<>0 ");
    d.search.pieces = {piece(0, " and (pyzjh like :t0 or xm like :t1)", {QStringLiteral("t0"), QStringLiteral("t1")}),
                       piece(1, " and (tell like :t2 or sjhm like :t3)", {QStringLiteral("t2"), QStringLiteral("t3")})};
    d.search.tail = QStringLiteral(" order by iid ");
    d.add.table = d.table;
    d.add.columns = texts({"pyzjh", "Xm", "Zw", "Xb", "Csrq", "Mz", "Jg", "Sfzh", "Xl", "byxx", "Tell", "Sjhm",
                           "email", "Addr", "Bz", "Sfty", "rzrq", "yzbm"});
    d.add.checks = {required("Xm", "姓名不能为空！"), dateCheck("rzrq", "入职日期格式不对！")};
    d.add.duplicateColumns = {QStringLiteral("Xm")};
    d.add.duplicateMessage = QStringLiteral("存在相同姓名的，不能保存！");
    d.edit = d.add;
    d.nameColumn = QStringLiteral("xm");
    return d;
}

std::optional<QString> DeleteFleet(qint64 iid, const QString& sscd) {
    if (sscd == ::kAllFleets) return QStringLiteral("系统默认数值，不能删除！");
    DeleteRow(QStringLiteral("cl_sscdb"), iid);
    return std::nullopt;
}

std::optional<Refusal> SaveGoodsType(const QString& typed, const QString& unit) {
    const QString name = typed.trimmed();
    if (name.isEmpty()) return Refusal{QStringLiteral("货物类型不能为空！"), QStringLiteral("hwmc")};
    QString column;
    const QString tooLong = TooLongMessage(QStringLiteral("y_hwmcb"),
                                           {{QStringLiteral("hwmc"), QStringLiteral("货物类型"), name},
                                            {QStringLiteral("dw"), QStringLiteral("单位"), unit}},
                                           &column);
    if (!tooLong.isEmpty()) return Refusal{tooLong, column};
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("delete from y_hwmcb where hwmc= :hwmc ")).bind(QStringLiteral("hwmc"), name).exec();
    q.sql(QStringLiteral("insert into y_hwmcb(hwmc,dw) values(:hwmc,:dw) "))
        .bind(QStringLiteral("hwmc"), name)
        .bind(QStringLiteral("dw"), unit)
        .exec();
    tx.commit();
    return std::nullopt;
}

QStringList ColumnTexts(const QString& statement, const QString& column) {
    Query q;
    q.sql(statement).open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) out << q.str(column);
    return out;
}

QStringList GoodsTypeUnits() {
    return ColumnTexts(QStringLiteral("select distinct dw from y_hwmcb order by dw "), QStringLiteral("dw"));
}

void LoadGoodsTypes(Query& q, const QString& filter) {
    q.sql(QStringLiteral("select * from y_hwmcb where hwmc like :hwmc order by hwmc "))
        .bind(QStringLiteral("hwmc"), Pattern(filter, Match::Contains))
        .open();
}

QStringList UnitTypeNames() {
    return ColumnTexts(QStringLiteral("select * from cl_wldwlxb order by iid "), QStringLiteral("wldwlx"));
}

QStringList FixedUnitTypes() {
    return {QStringLiteral("4S商家"), QStringLiteral("油气站"), QStringLiteral("车管所"), QStringLiteral("保险公司"),
            QStringLiteral("其它")};
}

void LimitToDateWindow(SearchSpec& reload, const QString& dateColumn, int days) {
    auto before = reload.extra;
    reload.extra = [before, dateColumn, days](Query& q, const QStringList& boxes) {
        if (before) before(q, boxes);
        const QDate today = QDate::currentDate();
        q.add(QStringLiteral(" and %1 >= :win0 ").arg(dateColumn))
            .bind(QStringLiteral("win0"), QDateTime(today.addDays(-days), QTime(0, 0)));
        q.add(Search::UpToCondition(dateColumn, QStringLiteral("win1"))).bind(QStringLiteral("win1"), Search::UpTo(today));
    };
}

}  // namespace Tables
