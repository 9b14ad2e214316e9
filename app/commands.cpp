/*
 * Links menu item names to functions that create the matching windows, and fills the function
 * slots through which vehicle code opens windows of other subsystems. The table holds factories
 * and not windows: nothing is built until a factory is called, and each call gives a fresh widget.
 * The transport window needs further steps after its construction, so one helper builds it for
 * both the menu rows and the vehicle slot. Item names are the only link to the menu layout, so a
 * name must match there exactly.
 */
#include "app/commands.h"

#include "app/otheritemwindows.h"
#include "app/reminderscreen.h"
#include "system/company_windows.h"
#include "system/maintenance_windows.h"
#include "system/notice_windows.h"
#include "system/operators_window.h"
#include "system/rights_window.h"
#include "system/support_window.h"
#include "finance/cashwindows.h"
#include "finance/debtwindows.h"
#include "finance/ledgerwindows.h"
#include "finance/statementwindows.h"
#include "masterdata/basicwindows.h"
#include "masterdata/driverwindows.h"
#include "masterdata/employeewindows.h"
#include "masterdata/fuelcardwindows.h"
#include "masterdata/goodswindows.h"
#include "masterdata/guestwindows.h"
#include "masterdata/partnerwindows.h"
#include "masterdata/partwindows.h"
#include "masterdata/vehiclewindows.h"
#include "records/accidentwindows.h"
#include "records/expensewindows.h"
#include "records/leavewindows.h"
#include "records/recordwindows.h"
#include "running/affiliationwindows.h"
#include "running/etcwindows.h"
#include "running/fuelwindows.h"
#include "running/repairwindows.h"
#include "running/upkeepwindows.h"
#include "transport/tripcostdialogs.h"
#include "transport/tripcostinstall.h"
#include "transport/tripwindow.h"
#include "running/fuelentry.h"
#include "running/repairorder.h"
#include "transport/dispatchwindows.h"

namespace {

// The transport window with its cost tabs and cost pages.
QWidget* NewTransportWindow() {
    // The pages are installed into an existing window, so construction comes first. The window is
    // created without a parent; whoever calls the factory has to give it one or delete it.
    auto* w = new TFormclysgl;
    InstallTripCostPages(w);
    return w;
}

}  // namespace

// One line per built window. Whether it is a child window or a modal dialog, whether the
// vehicle status board stays open, and the window's class name come from the menu layout.
const std::vector<WindowOpener>& WindowOpeners() {
    // Built on the first call and kept until the program ends. N22 and s_jsyccmxcx share one
    // factory, so both items open the transport window with its cost pages. A window that needs
    // work after its constructor should get a helper of this kind, because the other rows only
    // call new.
    static const std::vector<WindowOpener> table = {
        {QStringLiteral("s_czygl"), [] { return new Tuserfm; }},
        {QStringLiteral("s_sqgl"), [] { return new Tyhsqglfm; }},
        {QStringLiteral("s_sjbf"), [] { return new TFormxtbf; }},
        {QStringLiteral("s_csh"), [] { return new TFormcsh; }},
        {QStringLiteral("N4"), [] { return new TFormzxbz; }},
        {QStringLiteral("s_bmmcgl"), [] { return new TFormbmmc; }},
        {QStringLiteral("s_sscdgl"), [] { return new TFormsscdcx; }},
        {QStringLiteral("s_gbxxsz"), [] { return new TFormgbcx; }},
        {QStringLiteral("s_bmxxsz"), [] { return new TFormgsbmcx; }},
        {QStringLiteral("s_ygxx"), [] { return new TFormygcx; }},
        {QStringLiteral("s_cldagl"), [] { return new TFormcldacx; }},
        {QStringLiteral("s_jsyxx"), [] { return new TFormjsycx; }},
        {QStringLiteral("s_ykxx"), [] { return new TFormykxx; }},
        {QStringLiteral("s_ykcz"), [] { return new TFormykczcx; }},
        {QStringLiteral("s_wldwxx"), [] { return new TFormwlcx; }},
        {QStringLiteral("s_pjxx"), [] { return new TFormpjcx; }},
        {QStringLiteral("ETC1"), [] { return new TFormetcgl; }},
        {QStringLiteral("N23"), [] { return new TFormclgk; }},
        {QStringLiteral("N28"), [] { return new TFormspxxcx; }},
        {QStringLiteral("N26"), [] { return new TFormfymcgl; }},
        {QStringLiteral("s_dqtx"), [] { return new TFormdqts; }},
        {QStringLiteral("N25"), [] { return new TFormqtgl; }},
        {QStringLiteral("N6"), [] { return new TFormsygsmc; }},
        {QStringLiteral("N29"), [] { return new TFormgssz; }},
        {QStringLiteral("N7"), [] { return new TFormgbtzcx; }},
        {QStringLiteral("N30"), [] { return new TFormcwszgl; }},
        {QStringLiteral("N31"), [] { return new TFormcwskgl; }},
        {QStringLiteral("N32"), [] { return new TFormfpgl; }},
        {QStringLiteral("s_srgl"), [] { return new TFormsrcx; }},
        {QStringLiteral("N12"), [] { return new TFormkhqkcx; }},
        {QStringLiteral("N13"), [] { return new TFormqktj; }},
        {QStringLiteral("s_clsrcx"), [] { return new TFormsrtj; }},
        {QStringLiteral("s_cllrtj"), [] { return new TFormsrlrtj; }},
        {QStringLiteral("s_gfgl"), [] { return new TFormgfglcx; }},
        {QStringLiteral("s_wzjl"), [] { return new TFormwzjlcx; }},
        {QStringLiteral("s_sgjl"), [] { return new TFormsgcx; }},
        {QStringLiteral("s_njjl"), [] { return new TFormnjcx; }},
        {QStringLiteral("s_bxjl"), [] { return new TFormbxcx; }},
        {QStringLiteral("s_bsjgl"), [] { return new TFormbsjcx; }},
        {QStringLiteral("s_jygl"), [] { return new TFormjyjlcx; }},
        {QStringLiteral("N17"), [] { return new TFormcljytj; }},
        {QStringLiteral("N19"), [] { return new TFormkjytj; }},
        {QStringLiteral("N15"), [] { return new TFormdyzl; }},
        {QStringLiteral("s_bsjcx"), [] { return new TFormbsjtj; }},
        {QStringLiteral("s_clfyhztj"), [] { return new TFormfyhzcx; }},
        {QStringLiteral("N21"), [] { return new TFormclfymx; }},
        {QStringLiteral("N22"), &NewTransportWindow},
        {QStringLiteral("s_jsyccmxcx"), &NewTransportWindow},
        {QStringLiteral("s_clztt"), [] { return new TFormftgl; }},
        {QStringLiteral("s_wxby"), [] { return new TFormwbcx; }},
        {QStringLiteral("N11"), [] { return new TFormpjtj; }},
        {QStringLiteral("N1"), [] { return new TFormltgl; }},
        {QStringLiteral("N20"), [] { return new TFormebcx; }},
    };
    // The reference stays valid for the rest of the run, since the table is static and cannot be
    // changed through it.
    return table;
}

// These are plain assignments, so the slots must be filled before vehicle code calls them. Running
// this again would only store the same functions once more.
void RegisterVehicleActions() {
    // Using the same helper as the menu rows keeps the cost pages in the window when it is opened
    // from the vehicle side.
    VehicleActions::transportWindow = &NewTransportWindow;
    // The slot takes the plate first and the owner second, while OpenRepairOrder wants them the
    // other way round, so the lambda swaps them.
    VehicleActions::addRepair = [](const QString& plate, QWidget* owner) { OpenRepairOrder(owner, plate); };
    // The order of the arguments is swapped here as well, for OpenFuelEntry.
    VehicleActions::addFuel = [](const QString& plate, QWidget* owner) { OpenFuelEntry(owner, plate); };
}
