#include "costs/costs_rules_module.h"

#include "core/numbering.h"
#include "core/schema.h"
#include "costs/costs_schema.h"
#include "masterdata/archiverules.h"

// Schema modules take their place among all modules (app/subsystemrules.cpp lists the places).
void RegisterCostsRules() {
    Schema::addModule(costsSchema(), 180);
    Numbering::addSeries({DocKind::CarWash, "NewCarWashNo", "BC", "x_btxcb", "zddjh"});
    Numbering::addSeries({DocKind::TripRepair, "NewTripRepairNo", "BX", "x_btclwxb", "zddjh"});
    Numbering::addSeries({DocKind::TripOtherFee, "NewTripOtherFeeNo", "QT", "x_btqtfyb", "zddjh"});
    Numbering::addSeries({DocKind::TripFuel, "NewTripFuelNo", "JY", "cl_jyjlb", "djh"});
    Numbering::addSeries({DocKind::EtcUsage, "NewEtcUsageNo", "EX", "x_etcxhb", "zddjh"});
    Numbering::addSeries({DocKind::Etc, "NewEtcNo", "ET", "x_etcb", "djh"});
    Numbering::addSeries({DocKind::Tyre, "NewTyreNo", "LT", "cl_ltb", "djh"});
    Numbering::addSeries({DocKind::Fuel, "NewFuelNo", "JY", "cl_jyjlb", "djh"});
    // A vehicle with a fuel record (a trip's fill or a fuel record, both in cl_jyjlb) keeps
    // its last-fill odometer when its 初始里程 is corrected.
    Archive::SetFuelRecordsHold(
        {QStringLiteral("exists (select iid from cl_jyjlb where cl_jyjlb.Cphm= cl_cldab.cphm)"), {}});
}
