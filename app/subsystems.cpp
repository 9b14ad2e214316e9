#include "app/subsystems.h"

#include "app/commands.h"
#include "app/schemas.h"
#include "core/login.h"
#include "masterdata/archiverules.h"
#include "masterdata/lookupforms.h"
#include "records/leave.h"
#include "transport/dispatch.h"

void RegisterSubsystems() {
    RegisterAllSchemas();
    Login::setSessionStartWork([] {
        Archive::MakeAllVehiclesAvailable({Dispatch::OpenDispatchHold(), OpenLeaveHold()});
        CloseFinishedLeave();
    });
    RegisterLookupAddForms();
    RegisterVehicleActions();
}
