/*
 * Registers the menu entries of the record windows and ties the close-out of ended leave to two of
 * the menu names. An entry holds its menu, its place, its caption and an opener lambda, so
 * registering creates no window; that happens when the opener is called. The hooks find their
 * entry by name alone, which makes those names shared keys and not just labels.
 */
#include "records/records_module.h"

#include "core/mainmenu.h"
#include "records/accidentwindows.h"
#include "records/expensewindows.h"
#include "records/leave.h"
#include "records/leavewindows.h"
#include "records/recordwindows.h"

void RegisterRecordsWindows() {
    // Designated initialisers have to keep the declaration order of the item type, and a field
    // left out takes its default. The opener returns a window without a parent, so ownership
    // passes to the caller. The window text equals the object name that the TFormgfglcx
    // constructor sets.
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 90, .name = QStringLiteral("s_gfgl"),
        .caption = QStringLiteral("规费管理"), .designOff = true, .window = QStringLiteral("TFormgfglcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormgfglcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 100, .name = QStringLiteral("s_wzjl"),
        .caption = QStringLiteral("违章记录"), .designOff = true, .window = QStringLiteral("TFormwzjlcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormwzjlcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 110, .name = QStringLiteral("s_sgjl"),
        .caption = QStringLiteral("事故记录"), .designOff = true, .window = QStringLiteral("TFormsgcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormsgcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 120, .name = QStringLiteral("s_njjl"),
        .caption = QStringLiteral("年检记录"), .designOff = true, .window = QStringLiteral("TFormnjcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormnjcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 130, .name = QStringLiteral("s_bxjl"),
        .caption = QStringLiteral("保险记录"), .designOff = true, .window = QStringLiteral("TFormbxcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormbxcx; }
    });
    // The name s_bsjgl is also the key of the AfterShowing hook below; renaming one without the
    // other would cut the close-out off from this list.
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 140, .name = QStringLiteral("s_bsjgl"),
        .caption = QStringLiteral("病事假管理"), .designOff = true, .window = QStringLiteral("TFormbsjcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormbsjcx; }
    });
    // Unlike the other entries here, this one leaves designOff at its default.
    MainMenus::addItem({
        .menu = QStringLiteral("m_cxcjbb"), .place = 10, .name = QStringLiteral("N21"),
        .caption = QStringLiteral("车辆支出费用明细查询"), .hidden = true, .window = QStringLiteral("TFormclfymx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormclfymx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_cxcjbb"), .place = 20, .name = QStringLiteral("s_clfyhztj"),
        .caption = QStringLiteral("车辆支出费用汇总查询"), .designOff = true, .hidden = true,
        .window = QStringLiteral("TFormfyhzcx"), .frame = WindowFrame::MaximisedBare,
        .open = [] { return new TFormfyhzcx; }
    });
    // Although the caption reads 病事假查询, this opens the statistics window TFormbsjtj; the window
    // class TFormbsjcx belongs to s_bsjgl above.
    MainMenus::addItem({
        .menu = QStringLiteral("m_cxcjbb"), .place = 60, .name = QStringLiteral("s_bsjcx"),
        .caption = QStringLiteral("病事假查询"), .designOff = true, .separatorAfter = true,
        .window = QStringLiteral("TFormbsjtj"), .frame = WindowFrame::MaximisedBare,
        .open = [] { return new TFormbsjtj; }
    });
    // Ended leave gives its vehicles back before the status board shows them, and once the
    // leave list has shown.
    MainMenus::addOpenHook(QStringLiteral("s_clztt"), OpenHookAt::BeforeOpening, [] { CloseFinishedLeave(); });
    // This close-out runs after the window is up, while the status board's runs before opening, so
    // leave that ends here is marked only once the list is already on screen.
    MainMenus::addOpenHook(QStringLiteral("s_bsjgl"), OpenHookAt::AfterShowing, [] { CloseFinishedLeave(); });
}
