#pragma once
#include "masterdata/masterrules.h"

// What each master table's windows do with it: the list's first load and search, the rows
// its add and edit forms write, and the searches of its lookup dialog. Widget-free.
namespace Tables {

using namespace Master;

// TableDef, FleetScope, AllRows and FleetSource: core/recordrules.h.

// Restricts a reload to the rows whose `dateColumn` lies from today - `days` to today
// (midnight, both ends included), the dates taken when it runs.
void LimitToDateWindow(SearchSpec& reload, const QString& dateColumn, int days);

// The entries of a list's fleet box: "管理所有车队" first, then the fleets of the source
// (FleetTable: cl_sscdb in iid order; VehicleFleets: the distinct sscd of cl_cldab).
QStringList FleetChoices(FleetSource source);

// A business record table: the reload statement (every row, ordered by iid, in the fleet
// scope the kit adds: `fleet`, FleetScope in core/recordrules.h) and the 查询 "select * from
// table where cphm like :cphm" with the boxes plate (0), date from (1) and date to (2) on
// `dateColumn`, and the fleet box (3) where the scope is Box (the session's fleet where it is
// Session), ordered by iid.
TableDef RecordTable(const QString& table, const QString& dateColumn, Match plate = Match::Prefix,
                     FleetScope fleet = FleetScope::Session);

TableDef CodeNames();      // cl_xtbmb
TableDef Departments();    // cl_bmb
TableDef Fleets();         // cl_sscdb
TableDef PartnerUnits();   // cl_wldwb
TableDef UnitTypes();      // cl_wldwlxb
TableDef Employees();      // cl_ygb
TableDef Products();       // x_hwmcb
TableDef Parts();          // cl_pjb
TableDef Guests();         // cl_gbxxb
TableDef Vehicles();       // cl_cldab (the listing is ListVehicles)
TableDef Drivers();        // cl_jsyb (the listing is ListDrivers)
TableDef FuelCards();      // cl_ykxxb
TableDef TopUps();         // cl_ykczb (box 0 card or unit, boxes 1 and 2 the date range)

// The texts of one column over the rows of a statement, in their order.
QStringList ColumnTexts(const QString& statement, const QString& column);
// Fleet names of the fleet table, in iid order.
QStringList FleetNames();
// "管理所有车队" and the fleets the vehicles carry (the vehicle list's fleet box).
QStringList VehicleFleetNames();

// The vehicles (drivers) of the operator's fleet, or of all fleets, by iid.
void ListVehicles(Query& q);
void ListDrivers(Query& q);

// The advanced search of the vehicle list: its conditions (captions; the last is empty and
// searches nothing) and the list it gives, within the operator's fleet. False for the
// empty or an unknown condition (q untouched).
QStringList AdvancedVehicleConditions();
bool AdvancedVehicleSearch(Query& q, const QString& condition, const QString& text);

// Deletes a fleet row unless it is the one that stands for every fleet ("管理所有车队");
// returns the refusal message.
std::optional<QString> DeleteFleet(qint64 iid, const QString& sscd);

// Goods types: saving a name replaces the goods type of that name (one transaction).
std::optional<Refusal> SaveGoodsType(const QString& name, const QString& unit);
QStringList GoodsTypeUnits();                          // units in use, sorted
void LoadGoodsTypes(Query& q, const QString& filter);  // name contains the filter

// Unit types in iid order, and the five types offered before the settings were used.
QStringList UnitTypeNames();
QStringList FixedUnitTypes();

}  // namespace Tables
