/*
 * Adds the finance windows to the main menu, six entries under m_rccl and two under m_cxcjbb. Each
 * entry gives its place within its menu, its caption, the class name of its window and a function
 * that creates it. Registering therefore builds no window: one comes into being when open is
 * called.
 */
#include "finance/finance_module.h"

#include "core/mainmenu.h"
#include "finance/cashwindows.h"
#include "finance/debtwindows.h"
#include "finance/ledgerwindows.h"
#include "finance/statementwindows.h"

// The designated initialisers must follow the order in which the item's members are declared, so a
// further member has to be inserted at its own position. In each entry the window text equals the
// class created in open; change both together.
void RegisterFinanceWindows() {
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 30, .name = QStringLiteral("N30"),
        .caption = QStringLiteral("财务收付款管理"), .designOff = true, .keepsBoard = true,
        .window = QStringLiteral("TFormcwszgl"), .frame = WindowFrame::MaximisedBare,
        .open = [] { return new TFormcwszgl; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 40, .name = QStringLiteral("N31"),
        .caption = QStringLiteral("财务账期对账管理"), .designOff = true, .keepsBoard = true,
        .window = QStringLiteral("TFormcwskgl"), .frame = WindowFrame::MaximisedBare,
        .open = [] { return new TFormcwskgl; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 50, .name = QStringLiteral("N32"),
        .caption = QStringLiteral("发票登记管理"), .designOff = true, .keepsBoard = true,
        .window = QStringLiteral("TFormfpgl"), .frame = WindowFrame::Maximised,
        .open = [] { return new TFormfpgl; }
    });
    // Entered as hidden, like the two vehicle entries at the end.
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 180, .name = QStringLiteral("s_srgl"),
        .caption = QStringLiteral("收入管理(运费收入)"), .designOff = true, .hidden = true,
        .window = QStringLiteral("TFormsrcx"), .frame = WindowFrame::Maximised,
        .open = [] { return new TFormsrcx; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 190, .name = QStringLiteral("N12"),
        .caption = QStringLiteral("欠款还款管理"), .keepsBoard = true, .window = QStringLiteral("TFormkhqkcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormkhqkcx; }
    });
    // The caption here differs from that of the window, which calls itself 欠款统计.
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 200, .name = QStringLiteral("N13"),
        .caption = QStringLiteral("欠款余额查询"), .separatorAfter = true, .keepsBoard = true,
        .window = QStringLiteral("TFormqktj"), .frame = WindowFrame::Maximised,
        .open = [] { return new TFormqktj; }
    });
    // Places count within a menu, so 30 and 40 here do not clash with the same places under
    // m_rccl.
    MainMenus::addItem({
        .menu = QStringLiteral("m_cxcjbb"), .place = 30, .name = QStringLiteral("s_clsrcx"),
        .caption = QStringLiteral("车辆收入查询统计"), .designOff = true, .hidden = true,
        .window = QStringLiteral("TFormsrtj"), .frame = WindowFrame::Maximised,
        .open = [] { return new TFormsrtj; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_cxcjbb"), .place = 40, .name = QStringLiteral("s_cllrtj"),
        .caption = QStringLiteral("车辆利润统计"), .designOff = true, .hidden = true,
        .window = QStringLiteral("TFormsrlrtj"), .frame = WindowFrame::Maximised,
        .open = [] { return new TFormsrlrtj; }
    });
}
