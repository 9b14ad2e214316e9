/*
 * Registers nine administration windows with the main menu, spread over the menus m_rccl,
 * m_jcsjgl, m_xtwh and About. Each entry pairs a menu position and caption with a function that
 * creates the window, so nothing is built at registration and every opening gets a new object. An
 * item's name is also the key of its right and must be unique across all menus; a second
 * registration of a name stops the program.
 */
#include "system/system_module.h"

#include "core/mainmenu.h"
#include "system/company_windows.h"
#include "system/maintenance_windows.h"
#include "system/notice_windows.h"
#include "system/otheritem_windows.h"
#include "system/operators_window.h"
#include "system/rights_window.h"
#include "system/support_window.h"

void RegisterSystemWindows() {
    // The window text repeats the name of the class that open creates. Opened windows are looked
    // up by that text, so the two change together.
    MainMenus::addItem({
        .menu = QStringLiteral("m_rccl"), .place = 210, .name = QStringLiteral("N25"),
        .caption = QStringLiteral("其它项目提醒管理"), .window = QStringLiteral("TFormqtgl"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormqtgl; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_jcsjgl"), .place = 140, .name = QStringLiteral("N29"),
        .caption = QStringLiteral("报表抬头名称设置"), .window = QStringLiteral("TFormgssz"),
        .open = [] { return new TFormgssz; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_xtwh"), .place = 10, .name = QStringLiteral("s_czygl"),
        .caption = QStringLiteral("操作员管理"), .window = QStringLiteral("Tuserfm"),
        .open = [] { return new Tuserfm; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_xtwh"), .place = 20, .name = QStringLiteral("s_sqgl"),
        .caption = QStringLiteral("操作授权管理"), .window = QStringLiteral("Tyhsqglfm"),
        .open = [] { return new Tyhsqglfm; }
    });
    // A hidden entry is still registered with its opener, but it cannot be reached from the menu,
    // and granting the whole m_xtwh group does not include it.
    MainMenus::addItem({
        .menu = QStringLiteral("m_xtwh"), .place = 30, .name = QStringLiteral("s_sjbf"),
        .caption = QStringLiteral("数据备份恢复"), .hidden = true, .separatorAfter = true,
        .window = QStringLiteral("TFormxtbf"), .frame = WindowFrame::FixedBare,
        .open = [] { return new TFormxtbf; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("m_xtwh"), .place = 40, .name = QStringLiteral("s_csh"),
        .caption = QStringLiteral("系统初始化"), .window = QStringLiteral("TFormcsh"),
        .frame = WindowFrame::FixedBare, .open = [] { return new TFormcsh; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("About"), .place = 20, .name = QStringLiteral("N4"),
        .caption = QStringLiteral("在线帮助"), .separatorAfter = true, .window = QStringLiteral("TFormzxbz"),
        .open = [] { return new TFormzxbz; }
    });
    // This is the one modal entry here; the others leave the flag at its default.
    MainMenus::addItem({
        .menu = QStringLiteral("About"), .place = 30, .name = QStringLiteral("N6"),
        .caption = QStringLiteral("使用单位名称设置/提前提醒天数设置"), .window = QStringLiteral("TFormsygsmc"), .modal = true,
        .open = [] { return new TFormsygsmc; }
    });
    MainMenus::addItem({
        .menu = QStringLiteral("About"), .place = 40, .name = QStringLiteral("N7"),
        .caption = QStringLiteral("发送广播信息"), .separatorAfter = true, .window = QStringLiteral("TFormgbtzcx"),
        .frame = WindowFrame::MaximisedBare, .open = [] { return new TFormgbtzcx; }
    });
}
