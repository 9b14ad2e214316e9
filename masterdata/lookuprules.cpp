/*
 * Writes the SQL of the lookup dialogs and of the callers that search before showing one. The
 * loaders put a listing without search text on the caller's Query, while SearchOf only describes a
 * dialog's search as a SearchSpec, which BuildSearch combines with the typed texts. SearchVehicles
 * and SearchProducts run on those same specs, so a change there reaches both the dialog and its
 * callers; SearchPartnerUnits and SearchFuelCards carry their own statements. The functions that
 * take a Query leave it opened for the caller to read.
 */
#include "masterdata/lookuprules.h"

#include "core/rights.h"
#include "core/search.h"

namespace Lookups {

using namespace Master;

void LoadBase(Query& q, Kind kind) {
    // There is no default case, so a new kind needs a case of its own here and in SearchOf.
    switch (kind) {
    case Kind::CodeName: q.sql(QStringLiteral("select * from cl_xtbmb order by iid ")); break;
    case Kind::Department: q.sql(QStringLiteral("select * from cl_bmb order by iid ")); break;
    case Kind::PartnerUnit: q.sql(QStringLiteral("select * from cl_wldwb   order by iid ")); break;
    case Kind::Employee: q.sql(QStringLiteral("select * from cl_ygb order by iid ")); break;
    case Kind::FuelCard: q.sql(QStringLiteral("select * from cl_ykxxb order by iid ")); break;
    case Kind::Guest: q.sql(QStringLiteral("select * from cl_gbxxb order by iid ")); break;
    case Kind::Part: q.sql(QStringLiteral("select * from cl_pjb order by iid ")); break;
    // Offers only applications that are approved and not yet closed; both conditions are fixed
    // here, not chosen by the caller.
    case Kind::Application:
        q.sql(QStringLiteral("select * from cl_ycsqb where Dqzt= :dqzt and sfgb= :sfgb  order by iid "))
            .bind(QStringLiteral("dqzt"), QStringLiteral("已审批"))
            .bind(QStringLiteral("sfgb"), QStringLiteral("否"));
        break;
    case Kind::GoodsType: q.sql(QStringLiteral("select * from y_hwmcb order by hwmc ")); break;
    case Kind::Product:
        q.sql(QStringLiteral("select * from x_hwmcb  order by spmc,xhgg  "));
        break;
    // This lists the whole archive whatever the operator's fleet; callers that need the fleet
    // limit or the state filter use LoadVehicles.
    case Kind::Vehicle: q.sql(QStringLiteral("select * from cl_cldab  order by iid ")); break;
    case Kind::Driver: q.sql(QStringLiteral("select * from cl_jsyb order by iid ")); break;
    }
    q.open();
}

void LoadVehicles(Query& q, const VehicleFilter& filter) {
    // The condition 1=1 is true for every row and lets each optional part start with "and",
    // whichever of them come first or are left out.
    q.sql(QStringLiteral("select * from cl_cldab where 1=1 "));
    if (filter.availableOnly) q.add(QStringLiteral(" and Dqzt= :dqzt ")).bind(QStringLiteral("dqzt"), QStringLiteral("可用"));
    if (filter.affiliatedOnly) q.add(QStringLiteral(" and yyfs<> :t0 ")).bind(QStringLiteral("t0"), QStringLiteral("自营"));
    // The fleet condition has to be added before the order by, since nothing can be added to the
    // where clause after it.
    if (filter.fleetScope) Search::AppendFleetScope(q);
    q.add(filter.orderByPlate ? QStringLiteral(" order by cphm ") : QStringLiteral(" order by iid "));
    q.open();
}

void SearchVehicles(Query& q, const QString& plate) {
    BuildSearch(q, SearchOf(Kind::Vehicle), {plate});
    q.open();
}


namespace {

SearchSpec twoColumns(const char* head, const char* a, const char* b, const char* tail,
                      Match match = Match::Prefix) {
    SearchSpec s;
    // The head ends in "where ", so the piece must be a bare condition.
    s.head = QString::fromUtf8(head);
    // Both markers are replaced wherever they occur: with pyzjh and bmmc the text becomes "pyzjh
    // like :pyzjh or bmmc like :bmmc ". The list after it names the same placeholders, so text and
    // list must agree. The closing space is needed because some tails start directly with "order
    // by".
    s.pieces = {SearchPiece{0,
                            QStringLiteral("%1 like :%1 or %2 like :%2 ").arg(QString::fromUtf8(a), QString::fromUtf8(b)),
                            {QString::fromUtf8(a), QString::fromUtf8(b)},
                            match,
                            true}};
    s.tail = QString::fromUtf8(tail);
    return s;
}

}  // namespace

SearchSpec SearchOf(Kind kind) {
    switch (kind) {
    case Kind::CodeName: return twoColumns("select * from cl_xtbmb where ", "pyzjh", "bmmc", "order by iid ");
    case Kind::Department: return twoColumns("select * from cl_bmb where ", "pyzjh", "bmmc", "order by iid ");
    case Kind::PartnerUnit: {
        SearchSpec s;
        s.head = QStringLiteral("select * from cl_wldwb where ");
        // The brackets keep the or together: "and" binds tighter, so without them the type filter
        // of box 1 would apply to pyzjh matches only.
        s.pieces = {SearchPiece{0, QStringLiteral("(gsmc like :gsmc or pyzjh like :pyzjh)  "),
                                {QStringLiteral("gsmc"), QStringLiteral("pyzjh")}, Match::Contains, true},
                    SearchPiece{1, QStringLiteral(" and dwlx= :dwlx "), {QStringLiteral("dwlx")}, Match::Exact, false}};
        s.tail = QStringLiteral(" order by gsmc ");
        return s;
    }
    case Kind::Employee: return twoColumns("select * from cl_ygb where ", "pyzjh", "ygxm", "order by iid ");
    case Kind::FuelCard: return twoColumns("select * from cl_ykxxb where ", "Ykbh", "ykdw", "order by iid ");
    case Kind::Guest: return twoColumns("select * from cl_gbxxb where ", "pyzjh", "xm", " order by iid ");
    case Kind::Part: return twoColumns("select * from cl_pjb where ", "pjbm", "pjmc", " order by iid ");
    // Applications have no search of their own and get an empty spec; LoadBase supplies their
    // listing.
    case Kind::Application: return {};
    case Kind::GoodsType: {
        SearchSpec s;
        s.head = QStringLiteral("select * from y_hwmcb where ");
        s.pieces = {SearchPiece{0, QStringLiteral("hwmc like :hwmc "), {QStringLiteral("hwmc")}, Match::Contains, true}};
        s.tail = QStringLiteral(" order by hwmc ");
        return s;
    }
    case Kind::Product: {
        SearchSpec s;
        s.head = QStringLiteral("select * from x_hwmcb  where ");
        s.pieces = {SearchPiece{0, QStringLiteral("spmc like :spmc or xhgg like :xhgg or pyzjh like :pyzjh "),
                                {QStringLiteral("spmc"), QStringLiteral("xhgg"), QStringLiteral("pyzjh")},
                                Match::Contains, true}};
        s.tail = QStringLiteral("order by spmc,xhgg  ");
        return s;
    }
    case Kind::Vehicle: {
        // The plate anywhere in it, within the operator's fleet.
        SearchSpec s;
        s.head = QStringLiteral("select * from cl_cldab where ");
        s.pieces = {SearchPiece{0, QStringLiteral("cphm like :cphm "), {QStringLiteral("cphm")}, Match::Contains, true}};
        // The scope depends on the operator and not on a search box, so it is added by a function
        // that ignores the typed texts.
        s.extra = [](Query& q, const QStringList&) { Search::AppendFleetScope(q); };
        s.tail = QStringLiteral(" order by cphm ");
        return s;
    }
    case Kind::Driver: return twoColumns("select * from cl_jsyb where ", "pyzjh", "ygxm", "order by ygxm ");
    }
    return {};
}

void SearchPartnerUnits(Query& q, const QString& text) {
    // Matches the same two columns as the dialog's search but has no type filter, so units of
    // every type are found. The one text is bound twice, once for each placeholder.
    q.sql(QStringLiteral("select * from cl_wldwb where (gsmc like :gsmc or pyzjh like :pyzjh) order by gsmc "))
        .bind(QStringLiteral("gsmc"), Pattern(text, Match::Contains))
        .bind(QStringLiteral("pyzjh"), Pattern(text, Match::Contains))
        .open();
}

// Narrower than the dialog's search, which also looks in ykdw: here the text must match the start
// of the card number.
void SearchFuelCards(Query& q, const QString& text) {
    q.sql(QStringLiteral("select * from cl_ykxxb where ykbh like :ykbh  order by iid "))
        .bind(QStringLiteral("ykbh"), Pattern(text, Match::Prefix))
        .open();
}

void SearchProducts(Query& q, const QString& text) {
    BuildSearch(q, SearchOf(Kind::Product), {text});
    q.open();
}

void LoadVehicles(Query& q, VehicleChoice which) {
    // The choice is split into two independent conditions, state and fleet. AvailableInScope gets
    // both, Available only the state, AllInScope only the fleet, and any other value lists the
    // whole archive.
    const bool available = which == VehicleChoice::AvailableInScope || which == VehicleChoice::Available;
    q.sql(QStringLiteral("select * from cl_cldab where 1=1 "));
    if (available) q.add(QStringLiteral(" and Dqzt= :dqzt ")).bind(QStringLiteral("dqzt"), QStringLiteral("可用"));
    if (which == VehicleChoice::AvailableInScope || which == VehicleChoice::AllInScope) Search::AppendFleetScope(q);
    q.add(QStringLiteral(" order by iid")).open();
}

}  // namespace Lookups
