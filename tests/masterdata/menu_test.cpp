/*
 * Walks through the master data items of the main menu as the administrator and checks the window
 * behind each. The session has to start before the menu rights are applied, because the loop
 * expects each item to be enabled. Each trigger must leave exactly one child window, with the
 * expected class, caption and an open list.
 */
#include "app/mainwindow.h"
#include "core/ui/childwindows.h"
#include "core/login.h"
#include "core/ui/prompt.h"
#include "masterdata/masterwindows.h"
#include "support/mainwindowtest.h"
#include "support/testenv.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>

namespace {

class MenuTest : public MainWindowTestBase {};

TEST_F(MenuTest, TheAdministratorOpensEveryMasterListFromTheMenu) {
    // This row is what the count "1" at the end refers to.
    Query().sql(QStringLiteral("insert into cl_xtbmb(pyzjh,bmmc) values('hs','黑色')")).exec();
    w->show();
    Login::startSession(QStringLiteral("admin"));
    w->applyMenuRights();
    const struct {
        const char* item;
        const char* window;
        const char* caption;
    } items[] = {{"s_bmmcgl", "TFormbmmc", "编码名称信息"},     {"s_sscdgl", "TFormsscdcx", "所属车队信息管理"},
                 {"s_gbxxsz", "TFormgbcx", "贵宾信息管理"},     {"s_bmxxsz", "TFormgsbmcx", "部门信息管理"},
                 {"s_ygxx", "TFormygcx", "员工查询"},           {"s_wldwxx", "TFormwlcx", "往来单位信息查询"},
                 {"s_pjxx", "TFormpjcx", "配件信息查询"},       {"N28", "TFormspxxcx", "货品信息管理"},
                 {"s_cldagl", "TFormcldacx", "车辆档案信息管理"}, {"s_jsyxx", "TFormjsycx", "驾驶员信息管理"},
                 {"s_ykxx", "TFormykxx", "油卡信息管理"},       {"s_ykcz", "TFormykczcx", "油卡充值查询"}};
    for (const auto& it : items) {
        QAction* a = w->menuItem(QString::fromLatin1(it.item));
        ASSERT_TRUE(a && a->isEnabled()) << it.item;
        a->trigger();
        auto* list = qobject_cast<MasterListWindow*>(ChildWindows::find(QString::fromLatin1(it.window)));
        ASSERT_TRUE(list) << it.window;
        EXPECT_EQ(list->windowTitle(), QString::fromUtf8(it.caption));
        EXPECT_TRUE(list->list().isOpen()) << it.window;
        // The other child windows were closed first.
        EXPECT_EQ(ChildWindows::openClasses(), QStringList{QString::fromLatin1(it.window)});
    }
    // The code list was the first one opened and has been closed since, so this opens it anew.
    w->menuItem(QStringLiteral("s_bmmcgl"))->trigger();
    auto* codes = qobject_cast<MasterListWindow*>(ChildWindows::find(QStringLiteral("TFormbmmc")));
    EXPECT_EQ(codes->countText(), QStringLiteral("1"));
    // A message shown by any of the windows on the way would turn up here.
    EXPECT_TRUE(Prompt::texts().isEmpty());
}

}  // namespace
