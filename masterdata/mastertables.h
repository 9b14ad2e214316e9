#pragma once
#include "masterdata/masterrules.h"

// What each master table's windows do with it: the list's first load and search, the rows
// its add and edit forms write, and the searches of its lookup dialog. Widget-free.
namespace Tables {

using namespace Master;

struct TableDef {
    QString table;
    QString load;          // the list's first load and its reload after an add (empty: the search)
    SearchSpec search;     // the list's 查询 (empty for lists without one)
    RecordSpec add;        // the add form's row
    RecordSpec edit;       // the edit form's row (by iid)
    QString nameColumn;    // named in the delete question
};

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

// The fleet condition of a list with a fleet box: an operator of one fleet sees his fleet
// whatever the box says; otherwise the box's fleet unless it is empty or "管理所有车队".
void ApplyFleetBox(Query& q, const QString& box);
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
