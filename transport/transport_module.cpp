/*
 * Adds four items to the main menu, each with its captions, frame and an opener that creates the
 * window when the item is used. Two items under different menus share NewTransportWindow, so the
 * window gets its cost pages whichever item opens it.
 */
#include "transport/transport_module.h"

#include "core/mainmenu.h"
#include "transport/dispatchwindows.h"
#include "transport/tripcostdialogs.h"
#include "transport/tripcostinstall.h"
#include "transport/tripwindow.h"

QWidget* NewTransportWindow() {
    auto* w = new TFormclysgl;
    // The pages go in before the window is handed out; a TFormclysgl created directly would lack
    // them, so openers must come through here.
    InstallTripCostPages(w);
    return w;
}

void RegisterTransportWindows() {
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 20, .name = QStringLiteral("N26"),
        .caption = QStringLiteral("费用名称设置"), .window = QStringLiteral("TFormfymcgl"),
        .frame = WindowFrame::Maximised, .open = [] { return new TFormfymcgl; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 10, .name = QStringLiteral("s_clztt"),
        .caption = QStringLiteral("车辆状态图"), .designOff = true, .separatorAfter = true, .keepsBoard = true,
        .board = true, .window = QStringLiteral("TFormftgl"), .frame = WindowFrame::MaximisedBare,
        .open = [] { return new TFormftgl; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 20, .name = QStringLiteral("N22"),
        .caption = QStringLiteral("车辆运输管理"), .designOff = true, .window = QStringLiteral("TFormclysgl"),
        .frame = WindowFrame::MaximisedBare, .open = &NewTransportWindow
    });
    // Opens the same window class as N22 through the same opener; only the menu, place, name and
    // caption differ.
    MainMenus::addItem({
        .menu = QStringLiteral("m_cxcjbb"), .place = 50, .name = QStringLiteral("s_jsyccmxcx"),
        .caption = QStringLiteral("车辆出车/驾驶员出车明细查询"), .designOff = true,
        .window = QStringLiteral("TFormclysgl"), .frame = WindowFrame::MaximisedBare,
        .open = &NewTransportWindow
    });
}
