#pragma once
#include "core/lookupkinds.h"
#include "masterdata/masterrules.h"

// The queries of the lookup dialogs: the base listing a caller loads before showing a
// dialog, the dialog's own search, and the searches of the callers that look first.
namespace Lookups {

// The kinds (core/lookupkinds.h) and their dialogs and tables: CodeName TFormdcpub cl_xtbmb,
// Department TFormdcbm cl_bmb, PartnerUnit TFormdcdwxx cl_wldwb, Employee TFormdcycr cl_ygb,
// FuelCard TFormdcykxx cl_ykxxb, Guest TFormdcgbxx cl_gbxxb, Part TFormdcpjxx cl_pjb,
// Application TFormdcsqh cl_ycsqb, GoodsType TFormdchwxx y_hwmcb, Product TFormdcspxx x_hwmcb,
// Vehicle TFormdcclxx cl_cldab, Driver TFormdcjsyxx cl_jsyb.

// Loads q with the listing that the callers show (opened).
void LoadBase(Query& q, Kind kind);

// The dialog's 查询: box 0 is the search text, box 1 the partner-unit type filter.
Master::SearchSpec SearchOf(Kind kind);

// Which vehicles a caller offers (the base query of its vehicle lookup).
struct VehicleFilter {
    bool availableOnly = false;    // only the state "可用"
    bool fleetScope = true;        // only the operator's fleet (all for "管理所有车队")
    bool affiliatedOnly = false;   // only vehicles whose operation mode is not "自营"
    bool orderByPlate = false;     // ordered by plate instead of iid
};
void LoadVehicles(Query& q, const VehicleFilter& filter);
// The dialog's 查询 over vehicles, and the callers that search the plate first.
void SearchVehicles(Query& q, const QString& plate);

// Search-first loads of the callers (opened).
void SearchPartnerUnits(Query& q, const QString& text);
void SearchFuelCards(Query& q, const QString& text);
void SearchProducts(Query& q, const QString& text);

// The vehicle pickers of the record dialogs (VehicleChoice): TFormdcclxx over cl_cldab, ordered by iid.
void LoadVehicles(Query& q, VehicleChoice which);

}  // namespace Lookups
