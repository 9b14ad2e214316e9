/*
 * Wires the subsystems into the shared menus, login and status board through function pointers and
 * lambdas, so that the shared code need not know the windows. Registration itself only stores
 * these hooks; the work on the database waits until the login calls it. The shell's menus are set
 * up before the subsystems add their items to them.
 */
#include "app/subsystems.h"

#include "app/reminderscreen.h"
#include "app/subsystemrules.h"
#include "core/login.h"
#include "core/mainmenu.h"
#include "core/session.h"
#include "finance/finance_module.h"
#include "masterdata/archiverules.h"
#include "masterdata/masterdata_module.h"
#include "masterdata/mastertables.h"
#include "records/leave.h"
#include "records/records_module.h"
#include "running/fuelentry.h"
#include "running/repairorder.h"
#include "running/running_module.h"
#include "system/system_module.h"
#include "transport/dispatch.h"
#include "transport/dispatchwindows.h"
#include "transport/transport_module.h"

namespace {

// The top-level menus, their order and the items of the shell itself (exit, help, the
// expiry reminders). The subsystems put their items into
// these menus by place.
void RegisterShellMenus() {
    MainMenus::addMenu({QStringLiteral("m_jcsjgl"), QStringLiteral("基础数据管理"), true, {}});
    MainMenus::addMenu({QStringLiteral("m_rccl"), QStringLiteral("日常处理"), true, {}});
    MainMenus::addMenu({QStringLiteral("m_dqgl"), QStringLiteral("到期管理"), true, {}});
    MainMenus::addMenu({QStringLiteral("m_cxcjbb"), QStringLiteral("查询统计报表管理"), true, {}});
    MainMenus::addMenu({QStringLiteral("m_xtwh"), QStringLiteral("系统维护"), true, {}});
    MainMenus::addMenu({QStringLiteral("m_tcgl"), QStringLiteral("退出管理"), true,
                        {{.place = 10, .name = QStringLiteral("s_tc"), .caption = QStringLiteral("退出")}}});
    MainMenus::addMenu({QStringLiteral("About"), QStringLiteral("帮助"), false,
                        {{.place = 10, .name = QStringLiteral("N9"), .caption = QStringLiteral("帮助")}}});
    // The item names its menu by the text given to addMenu above, and its window by the object
    // name that TFormdqts sets itself. The opener only builds the screen: unlike showKind it runs
    // no query, so the lists start out unopened.
    MainMenus::addItem({
        .menu = QStringLiteral("m_dqgl"), .place = 10, .name = QStringLiteral("s_dqtx"),
        .caption = QStringLiteral("到期提醒"), .designOff = true, .window = QStringLiteral("TFormdqts"),
        .frame = WindowFrame::Bare, .open = [] { return new TFormdqts; }
    });
}

// The status board opens windows of other subsystems (transport window, fuel record,
// repair order).
void RegisterVehicleActions() {
    VehicleActions::transportWindow = &NewTransportWindow;
    // The board passes the plate first and the owner second; the open functions take them the
    // other way round.
    VehicleActions::addRepair = [](const QString& plate, QWidget* owner) { OpenRepairOrder(owner, plate); };
    VehicleActions::addFuel = [](const QString& plate, QWidget* owner) { OpenFuelEntry(owner, plate); };
}

}  // namespace

void RegisterSubsystems() {
    RegisterSubsystemRules();
    // Only stored here. It reads and changes tables, so it can run only once the login has a
    // connection.
    Login::setSessionStartWork([] {
        Archive::MakeAllVehiclesAvailable({Dispatch::OpenDispatchHold(), OpenLeaveHold()});
        CloseFinishedLeave();
        // The session starts in the first fleet of the fleet list.
        const QStringList fleets = Tables::FleetNames();
        // With an empty fleet list CurrentFleet keeps the value it had.
        if (!fleets.isEmpty()) CurrentFleet = fleets.first();
    });
    // Starts from an empty set of menus, so a repeated registration does not build on the items of
    // an earlier one.
    MainMenus::clear();
    RegisterShellMenus();
    RegisterMasterdataWindows();
    RegisterTransportWindows();
    RegisterRunningWindows();
    RegisterFinanceWindows();
    RegisterRecordsWindows();
    RegisterSystemWindows();
    RegisterVehicleActions();
}
