#include "transport/transport_rules_module.h"

#include "core/numbering.h"
#include "core/schema.h"
#include "transport/dispatch_schema.h"
#include "transport/transport_schema.h"
#include "transport/tripcosts_schema.h"

// Schema modules take their place among all modules (app/subsystemrules.cpp lists the places).
void RegisterTransportRules() {
    Schema::addModule(transportSchema(), 160);
    Schema::addModule(transportLocalSchema(), 170);
    Schema::addModule(tripCostsSchema(), 180);
    Schema::addModule(tripCostsLocalSchema(), 190);
    Schema::addModule(dispatchSchema(), 200);
    Numbering::addSeries({DocKind::CarWash, "NewCarWashNo", "BC", "x_btxcb", "zddjh"});
    Numbering::addSeries({DocKind::TripRepair, "NewTripRepairNo", "BX", "x_btclwxb", "zddjh"});
    Numbering::addSeries({DocKind::TripOtherFee, "NewTripOtherFeeNo", "QT", "x_btqtfyb", "zddjh"});
    Numbering::addSeries({DocKind::TripFuel, "NewTripFuelNo", "JY", "cl_jyjlb", "djh"});
    Numbering::addSeries({DocKind::EtcUsage, "NewEtcUsageNo", "EX", "x_etcxhb", "zddjh"});
    Numbering::addSeries({DocKind::Etc, "NewEtcNo", "ET", "x_etcb", "djh"});
    Numbering::addSeries({DocKind::Tyre, "NewTyreNo", "LT", "cl_ltb", "djh"});
    Numbering::addSeries({DocKind::Fuel, "NewFuelNo", "JY", "cl_jyjlb", "djh"});
    Numbering::addSeries({DocKind::Transport, "NewTransportNo", "YS", "cl_ysb", "djh"});
    Numbering::addSeries({DocKind::Dispatch, "NewDispatchNo", "SQ", "cl_ccdjb", "rsqdh"});
}
