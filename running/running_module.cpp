/*
 * Registers the menu items of the running costs windows with the shell's main menu. An item names
 * its menu and place, its caption and window, and a function that creates the window. Registering
 * therefore builds no window; that happens when an item's open function is called, and each call
 * makes a new one.
 */
#include "running/running_module.h"

#include "core/mainmenu.h"
#include "running/affiliationwindows.h"
#include "running/etcwindows.h"
#include "running/fuelwindows.h"
#include "running/repairwindows.h"
#include "running/upkeepwindows.h"

// The entries use designated initialisers: the fields must stay in the order the item type
// declares them, and a field left out takes its default.
void RegisterRunningWindows() {
    // The one entry here with hidden set; it is still registered, with its opener. The repair
    // entry below has designOff as well but not hidden.
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 60, .name = QStringLiteral("s_jygl"),
        .caption = QStringLiteral("加油管理"), .designOff = true, .hidden = true,
        .window = QStringLiteral("TFormjyjlcx"), .frame = WindowFrame::MaximisedBare,
        .open = [] { return new TFormjyjlcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 70, .name = QStringLiteral("ETC1"),
        .caption = QStringLiteral("ETC管理"), .window = QStringLiteral("TFormetcgl"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormetcgl; }
    });
    // The window text equals the object name TFormwbcx gives itself in its constructor, so a
    // rename has to change both.
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 80, .name = QStringLiteral("s_wxby"),
        .caption = QStringLiteral("维修保养"), .designOff = true, .window = QStringLiteral("TFormwbcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormwbcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 150, .name = QStringLiteral("N20"),
        .caption = QStringLiteral("二保管理"), .window = QStringLiteral("TFormebcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormebcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 160, .name = QStringLiteral("N1"),
        .caption = QStringLiteral("更换轮胎管理"), .window = QStringLiteral("TFormltgl"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormltgl; }
    });
    // Last of this file's entries in m_rccl by place (170), with a separator asked for after it.
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 170, .name = QStringLiteral("N23"),
        .caption = QStringLiteral("车辆挂靠管理"), .separatorAfter = true, .window = QStringLiteral("TFormclgk"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormclgk; }
    });
    // From here the entries go to m_cxcjbb, where the places start again at 70: a place is a
    // position within its own menu.
    MainMenus::addItem({
        .menu = QStringLiteral("m_cxcjbb"), .place = 70, .name = QStringLiteral("N17"),
        .caption = QStringLiteral("车辆加油统计"), .window = QStringLiteral("TFormcljytj"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormcljytj; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_cxcjbb"), .place = 80, .name = QStringLiteral("N19"),
        .caption = QStringLiteral("卡加油统计(给车加油统计)"), .separatorAfter = true,
        .window = QStringLiteral("TFormkjytj"), .frame = WindowFrame::MaximisedBare,
        .open = [] { return new TFormkjytj; }
    });
    // Opens the parts totals over the lines of the same repair orders that s_wxby manages.
    MainMenus::addItem({
        .menu = QStringLiteral("m_cxcjbb"), .place = 90, .name = QStringLiteral("N11"),
        .caption = QStringLiteral("维修配件统计"), .window = QStringLiteral("TFormpjtj"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormpjtj; }
    });
    // The only entry opened as modal, and the only one that gives no frame.
    MainMenus::addItem({
        .menu = QStringLiteral("About"), .place = 50, .name = QStringLiteral("N15"),
        .caption = QStringLiteral("导入基础数据"), .window = QStringLiteral("TFormdyzl"), .modal = true,
        .open = [] { return new TFormdyzl; }
    });
}
