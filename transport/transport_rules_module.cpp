/*
 * Hands four schema modules and two document number series to the shared registries. Each series
 * ties a document kind to a two-letter code and to the table and column that hold its numbers.
 */
#include "transport/transport_rules_module.h"

#include "core/numbering.h"
#include "core/schema.h"
#include "transport/dispatch_schema.h"
#include "transport/transport_schema.h"

// Schema modules take their place among all modules (app/subsystemrules.cpp lists the places).
void RegisterTransportRules() {
    Schema::addModule(transportSchema(), 160);
    Schema::addModule(transportLocalSchema(), 170);
    Schema::addModule(tripCostsLocalSchema(), 190);
    Schema::addModule(dispatchSchema(), 200);
    Numbering::addSeries({DocKind::Transport, "NewTransportNo", "YS", "cl_ysb", "djh"});
    Numbering::addSeries({DocKind::Dispatch, "NewDispatchNo", "SQ", "cl_ccdjb", "rsqdh"});
}
