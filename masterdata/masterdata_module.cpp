/*
 * Puts the master data windows into the menu m_jcsjgl and then connects the lookups. Each entry
 * carries its place, name and caption, the window's class name as text, and a function that
 * creates the window. All entries open in the same frame, and their places rise in the order they
 * are written. The last two calls hand over the add forms, the lookup dialogs and the fleet
 * choices, so this one function covers all that the master data windows register.
 */
#include "masterdata/masterdata_module.h"

#include "core/mainmenu.h"
#include "masterdata/basicwindows.h"
#include "masterdata/driverwindows.h"
#include "masterdata/employeewindows.h"
#include "masterdata/fuelcardwindows.h"
#include "masterdata/goodswindows.h"
#include "masterdata/guestwindows.h"
#include "masterdata/lookupforms.h"
#include "masterdata/partnerwindows.h"
#include "masterdata/partwindows.h"
#include "masterdata/vehiclewindows.h"

void RegisterMasterdataWindows() {
    // The open function creates a new window without a parent at each call, so registering the
    // menu constructs no window. The window text repeats the class name and has to be changed
    // together with it. The members are named in the order the struct declares them, as C++
    // requires, so a new one cannot be put just anywhere in the list.
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 10, .name = QStringLiteral("s_bmmcgl"),
        .caption = QStringLiteral("编码名称管理"), .designOff = true, .window = QStringLiteral("TFormbmmc"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormbmmc; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 30, .name = QStringLiteral("s_sscdgl"),
        .caption = QStringLiteral("所属车队管理"), .designOff = true, .window = QStringLiteral("TFormsscdcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormsscdcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 40, .name = QStringLiteral("s_gbxxsz"),
        .caption = QStringLiteral("贵宾信息设置"), .designOff = true, .window = QStringLiteral("TFormgbcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormgbcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 50, .name = QStringLiteral("s_bmxxsz"),
        .caption = QStringLiteral("部门信息设置"), .designOff = true, .window = QStringLiteral("TFormgsbmcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormgsbmcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 60, .name = QStringLiteral("s_ygxx"),
        .caption = QStringLiteral("员工信息"), .designOff = true, .window = QStringLiteral("TFormygcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormygcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 70, .name = QStringLiteral("s_jsyxx"),
        .caption = QStringLiteral("驾驶员信息"), .designOff = true, .window = QStringLiteral("TFormjsycx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormjsycx; }
    });
    // The entries with separatorAfter divide the menu into groups: the lists of names, people and
    // units end here, the fuel cards at place 100, and vehicles with parts at 120.
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 80, .name = QStringLiteral("s_wldwxx"),
        .caption = QStringLiteral("往来单位信息"), .designOff = true, .separatorAfter = true,
        .window = QStringLiteral("TFormwlcx"), .frame = WindowFrame::MaximisedBare,
        .open = [] { return new TFormwlcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 90, .name = QStringLiteral("s_ykxx"),
        .caption = QStringLiteral("油卡信息"), .designOff = true, .window = QStringLiteral("TFormykxx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormykxx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 100, .name = QStringLiteral("s_ykcz"),
        .caption = QStringLiteral("油卡充值"), .designOff = true, .separatorAfter = true,
        .window = QStringLiteral("TFormykczcx"), .frame = WindowFrame::MaximisedBare,
        .open = [] { return new TFormykczcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 110, .name = QStringLiteral("s_cldagl"),
        .caption = QStringLiteral("车辆档案管理"), .designOff = true, .window = QStringLiteral("TFormcldacx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormcldacx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 120, .name = QStringLiteral("s_pjxx"),
        .caption = QStringLiteral("配件信息管理"), .designOff = true, .separatorAfter = true,
        .window = QStringLiteral("TFormpjcx"), .frame = WindowFrame::MaximisedBare,
        .open = [] { return new TFormpjcx; }
    });
    // This entry does not set designOff, unlike the ones before it, so the member keeps its
    // default.
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 130, .name = QStringLiteral("N28"),
        .caption = QStringLiteral("货品信息管理"), .window = QStringLiteral("TFormspxxcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormspxxcx; }
    });
    // Add forms are registered by lookup kind, apart from the menu entries above: a form opened
    // from a lookup does not depend on its list window being open.
    RegisterLookupAddForms();
    RegisterMasterdataKit();
}
