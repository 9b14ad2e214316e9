// The button rows and status bars of the windows the main menu opens, as a clerk sees them:
// which buttons stand, in what order from the left and top, and which panels the status bar
// shows, in order. One row per window or tab.
#include "app/mainwindow.h"
#include "core/ui/childwindows.h"
#include "core/login.h"
#include "core/mainmenu.h"
#include "support/mainwindowtest.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace {

struct Row {
    const char* item;   // the menu item that opens the window
    const char* tab;    // a tab of it (nullptr: the page the window opens on)
    QStringList buttons;
    QStringList panels;   // the status bar's captions (its figures left out)
};

const QStringList kRecordsCount{"记录数："};

// clang-format off
const Row kRows[] = {
    {"s_bmmcgl", nullptr, {"查询", "新增", "删除", "导出Excel", "退出"}, kRecordsCount},
    {"N26", nullptr, {"查询", "新增", "修改", "导出", "返回", "删除"}, {}},
    {"s_sscdgl", nullptr, {"新增", "删除", "返回"}, {}},
    {"s_gbxxsz", nullptr, {"查询", "返回", "新增", "删除", "修改", "导出Excel"}, kRecordsCount},
    {"s_bmxxsz", nullptr, {"查询", "新增", "修改", "删除", "导出Excel", "退出"}, {"总记录数："}},
    {"s_ygxx", nullptr, {"查询", "新增", "修改", "删除", "导出Excel", "退出"}, kRecordsCount},
    {"s_jsyxx", nullptr, {"查询", "退出", "新增", "删除", "修改", "导出Excel", "图片信息管理"}, kRecordsCount},
    {"s_wldwxx", nullptr, {"查询", "新增", "修改", "删除", "导出Excel", "退出"}, kRecordsCount},
    {"s_ykxx", nullptr, {"查询", "退出", "新增", "删除", "修改", "导出Excel"}, kRecordsCount},
    {"s_ykcz", nullptr, {"查询", "退出", "充值", "导出Excel", "充值删除"}, {"记录数：", "充值金额合计"}},
    {"s_cldagl", nullptr, {"查询", "退出", "新增", "修改", "导出Excel", "高级查询", "图片信息管理"}, kRecordsCount},
    {"s_pjxx", nullptr, {"查询", "退出", "新增", "删除", "修改", "导出Excel"}, kRecordsCount},
    {"N28", nullptr, {"查询", "返回", "导出Excel", "新增", "修改", "删除"}, {"总记录数："}},
    {"N29", nullptr, {"保存", "返回"}, {}},
    {"s_clztt", nullptr, {"分类查询", "刷新", "返回"}, {}},
    {"N22", nullptr, {"查询运输", "新增运输", "修改运输", "导出Excel", "退出", "更改结算状态", "本趟加油", "本趟过路费",
                      "本趟换轮胎", "本趟其它费用", "本趟维修费用", "本趟洗车费用", "本趟费用情况查询"},
     {"总数量", "总金额", "驾驶员金额"}},
    {"N22", "驾驶员工资统计", {"统计", "导出Excel", "返回", "打印单个驾驶员明细", "工资报表设计"}, {"驾驶员金额"}},
    {"N22", "本趟运输加油管理", {"选择", "重填", "查询", "新增加油", "删除加油", "导出Excel", "返回"},
     {"总加油量", "总加油金额", "记录数："}},
    {"N22", "本趟运输过路费过桥费管理",
     {"选择", "重填", "查询", "新增过路费(ETC支付)", "新增过路费(现金支付)", "删除过路费", "导出Excel", "返回"}, {"总消费金额"}},
    {"N22", "本趟运输其它费用管理",
     {"选择", "重填", "查询", "新增其它费用", "批量添加费用", "删除其它费用", "修改一行记录", "导出Excel", "返回"}, {"总金额"}},
    {"N22", "本趟运输换轮胎管理", {"选择", "重填", "查询", "新增换轮胎", "删除换轮胎", "修改一行记录", "导出Excel", "返回"},
     {"总金额"}},
    {"N22", "本趟维修", {"选择", "重填", "查询", "新增维修费用", "删除维修费用", "修改一行记录", "导出Excel", "返回"}, {"总金额"}},
    {"N22", "本趟洗车", {"选择", "重填", "查询", "新增洗车费用", "删除洗车费用", "修改一行记录", "导出Excel", "返回"}, {"总金额"}},
    {"N22", "本趟运输费用情况查询", {"选择", "重填", "返回"}, {}},
    {"N22", "所有运输费用情况汇总", {"统计", "导出Excel", "返回"}, {}},
    {"N22", "运输货品统计", {"统计", "导出Excel"}, {"货品总计数量/重量"}},
    {"N25", nullptr, {"查询", "新增", "修改", "删除", "导出Excel", "返回"}, kRecordsCount},
    {"s_dqtx", nullptr, {"查询", "导出Excel", "返回", "处理"}, {}},
    {"s_dqtx", "其它项目到期", {"查询", "导出Excel", "返回", "处理", "取消处理"}, {}},
    {"s_czygl", nullptr, {"新增", "修改", "删除", "取消", "保存", "密码修改", "返回", "修改所属车队", "修改权限"}, {}},
    {"s_csh", nullptr, {"初始化", "返回"}, {}},
    {"N4", nullptr, {"自动升级", "返回"}, {}},
    {"N7", nullptr, {"查询", "新增", "修改或阅读", "删除", "导出Excel", "清空", "退出"}, kRecordsCount},
};
// clang-format on

class ButtonRowsTest : public MainWindowTestBase {
protected:
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The visible buttons inside `page`, top row first, each row from the left; pickers left out.
    static QStringList buttonsOf(QWidget* page) {
        QList<QPushButton*> shown;
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() != QLatin1String(">>>")) shown << b;
        std::sort(shown.begin(), shown.end(), [page](QPushButton* a, QPushButton* b) {
            const QPoint pa = a->mapTo(page, QPoint()), pb = b->mapTo(page, QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QStringList captions;
        for (QPushButton* b : shown) captions << b->text();
        return captions;
    }

    // The captions of the visible status bars inside `page`, from the left; the figures beside
    // them (numbers, or nothing before the first query) are left out.
    static QStringList panelsOf(QWidget* page) {
        QStringList captions;
        for (QStatusBar* bar : page->findChildren<QStatusBar*>()) {
            if (!bar->isVisible()) continue;
            QList<QLabel*> labels;
            for (QLabel* l : bar->findChildren<QLabel*>())
                if (l->isVisible()) labels << l;
            std::sort(labels.begin(), labels.end(),
                      [bar](QLabel* a, QLabel* b) { return a->mapTo(bar, QPoint()).x() < b->mapTo(bar, QPoint()).x(); });
            for (QLabel* l : labels) {
                bool number = false;
                l->text().toDouble(&number);
                if (!l->text().isEmpty() && !number) captions << l->text();
            }
        }
        return captions;
    }

    static QString windowOf(const QString& item) {
        for (const MainMenu& m : MainMenuLayout())
            for (const MainMenuItem& it : m.items)
                if (it.name == item) return it.window;
        return {};
    }
};

TEST_F(ButtonRowsTest, WindowsShowTheirButtonsAndStatusPanelsInTheirOrder) {
    Login::startSession(QStringLiteral("admin"));
    w->applyMenuRights();
    w->resize(1366, 768);
    w->show();
    settle();
    for (const Row& r : kRows) {
        const QString item = QString::fromLatin1(r.item);
        const QString where = item + (r.tab ? u' ' + QString::fromUtf8(r.tab) : QString());
        if (!ChildWindows::find(windowOf(item))) {
            w->menuItem(item)->trigger();
            settle();
        }
        QWidget* page = ChildWindows::find(windowOf(item));
        ASSERT_TRUE(page) << where.toStdString();
        if (r.tab) {
            auto* tabs = page->findChild<QTabWidget*>();
            ASSERT_TRUE(tabs) << where.toStdString();
            int index = -1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QString::fromUtf8(r.tab)) index = i;
            ASSERT_GE(index, 0) << where.toStdString();
            tabs->setCurrentIndex(index);
            settle();
            page = tabs->widget(index);
        }
        EXPECT_EQ(buttonsOf(page), r.buttons) << where.toStdString();
        EXPECT_EQ(panelsOf(page), r.panels) << where.toStdString();
    }
}

}  // namespace
