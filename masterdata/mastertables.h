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
    // Record tables: the statement the dialogs reload the list with after a save (and the
    // whole-table first load); wins over `load`.
    SearchSpec reload;
};

// How a record list is restricted by fleet.
enum class FleetScope {
    Session,   // the operator's fleet unless he manages every fleet
    Box,       // the fleet box (box 3); the operator's own fleet still applies
    None,      // the table has no fleet column
};

// A business record table: the reload statement (every row in the session's fleet scope,
// ordered by iid) and the 查询 "select * from table where cphm like :cphm" with the boxes
// plate (0), date from (1) and date to (2) on `dateColumn`, and the fleet box (3) where the
// scope is Box, ordered by iid.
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
