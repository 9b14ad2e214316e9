// The button rows and status bars of the windows the main menu opens, as a clerk sees them:
// which buttons stand, in what order from the left and top, and which panels the status bar
// shows, in order. One row per window, tab or dialog a button of it opens.
#include "app/mainwindow.h"
#include "core/ui/childwindows.h"
#include "core/login.h"
#include "core/mainmenu.h"
#include "support/mainwindowtest.h"
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace {

// One expected reading of a page. The item is a plain ASCII name, while tab and opener are UTF-8
// captions that must match the window's text exactly. The opener stands last with a default, so
// rows that read the page itself can leave it out.
struct Row {
    const char* item;   // the menu item that opens the window
    const char* tab;    // a tab of it (nullptr: the page the window opens on)
    QStringList buttons;
    QStringList panels;   // the status bar's captions (its figures left out)
    const char* opener = nullptr;   // a button of the page whose dialog the row reads
};

// These shared lists are copied into kRows at start-up. They stay in this file, above the table,
// because the order of initialisation between source files is not fixed and a list defined
// elsewhere could be copied while still empty.
const QStringList kRecordsCount{"记录数："};
// The lists are compared element by element, so a window with the same buttons in another order
// needs a list of its own, as N26 has.
const QStringList kRecordButtons{"查询", "新增", "修改", "删除", "导出Excel", "返回"};
const QStringList kQueryPrintExport{"查询", "打印预览", "导出Excel", "返回"};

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
    // Running costs and upkeep.
    {"s_jygl", nullptr, {"查询", "新增", "删除", "导出Excel", "返回"}, {"记录数：", "总加油量", "总加油金额"}},
    {"s_jygl", nullptr, {"保存", "返回", "计算加油量"}, {}, "新增"},
    {"N17", nullptr, {"查询", "导出汇总", "导出下面明细", "返回"}, {"总加油量", "总加油费用"}},
    {"N19", nullptr, {"查询", "导出Excel", "导出下面明细", "返回"}, {"总加油量", "总加油费用"}},
    {"N1", nullptr, {"查询", "新增", "修改", "删除", "导出", "返回"}, {"记录数：", "总金额"}},
    {"N1", nullptr, {"保存", "返回"}, {}, "新增"},
    {"s_wxby", nullptr, {"查询", "新增", "修改", "导出Excel", "返回"}, {"维护费用："}},
    {"s_wxby", nullptr, {"输入完一行确定", "修改一行保存", "删除一行", "重填一行", "取车保存", "整张维修单保存",
                         "整张维修单删除", "新增一张维修单", "返回"}, {"合计金额："}, "新增"},
    {"N11", nullptr, {"统计", "导出Excel", "返回"}, {}},
    {"N20", nullptr, kRecordButtons, {}},
    {"ETC1", nullptr, {"查询", "新增", "修改", "删除", "导出Excel", "退出"}, {"总记录数"}},
    {"ETC1", nullptr, {"保存", "重填", "返回"}, {}, "新增"},
    {"ETC1", "ETC充值", {"查询", "充值", "充值删除", "导出Excel", "退出"}, {"总充值金额"}},
    {"ETC1", "ETC充值", {"确定", "返回"}, {}, "充值"},
    {"N23", nullptr, kRecordButtons, {"总数量", "总金额"}},
    {"N23", nullptr, {"保存", "返回"}, {}, "新增"},
    {"N23", "挂靠项目名称设置", {"新增", "删除", "返回"}, {}},
    // Finance.
    {"N31", nullptr, {"查询统计", "导出Excel", "打印", "报表设计", "返回", "删除当前对账数据"}, {}},
    {"N31", "批量客户财务应收款账期对账管理", {"查询统计", "导出Excel", "打印", "报表设计", "删除当前对账数据", "返回"}, {}},
    {"N30", nullptr, {"查询统计", "新增收入", "删除收入", "导出Excel", "返回"}, {"合计收入", "合计支出", "结余金额"}},
    {"N30", "支出管理", {"查询统计", "新增支出", "删除支出", "导出Excel", "返回"}, {"合计收入", "合计支出", "结余金额"}},
    {"N32", nullptr, kRecordButtons, {}},
    {"N32", nullptr, {"重填", "保存", "返回"}, {}, "新增"},
    {"s_srgl", nullptr, kRecordButtons, {"记录数：", "总金额："}},
    {"s_clsrcx", nullptr, kQueryPrintExport, {"总记录数：", "合计金额："}},
    {"s_cllrtj", nullptr, kQueryPrintExport, {"总记录数：", "合计金额："}},
    {"N12", nullptr, kRecordButtons + QStringList{"新增还款", "删除还款", "导出还款"}, {}},
    {"N12", nullptr, {"选择", "选择", "选择", "选择", "保存", "返回"}, {}, "新增"},
    {"N13", nullptr, {"查询", "导出Excel", "返回"}, {"总记录数：", "总欠金额："}},
    // Compliance records, leave and expense queries.
    {"s_gfgl", nullptr, kRecordButtons, kRecordsCount},
    {"s_wzjl", nullptr, kRecordButtons, kRecordsCount},
    {"s_sgjl", nullptr, kRecordButtons, kRecordsCount},
    {"s_njjl", nullptr, kRecordButtons, kRecordsCount},
    {"s_bxjl", nullptr, kRecordButtons, kRecordsCount},
    {"s_bsjgl", nullptr, kRecordButtons, kRecordsCount},
    {"s_bsjcx", nullptr, kQueryPrintExport, {"总记录条数："}},
    {"s_clfyhztj", nullptr, kQueryPrintExport, {"总记录数：", "合计金额："}},
    {"N21", nullptr, {"查询", "导出Excel", "打印单个车牌号支出明细", "报表设计", "返回"}, {"总记录数：", "合计金额："}},
};
// clang-format on

class ButtonRowsTest : public MainWindowTestBase {
protected:
    // Lets the windows come to rest before they are read. processEvents() alone can leave objects
    // waiting after deleteLater(), so their deletion is sent explicitly; the rounds are repeated
    // because handling one event may post another.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The visible buttons inside `page`, top row first, each row from the left; pickers left out.
    static QStringList buttonsOf(QWidget* page) {
        QList<QPushButton*> shown;
        // isVisible() also asks the ancestors, so buttons on a tab that is not in front are left
        // out, as is everything in a window not yet shown.
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() != QLatin1String(">>>")) shown << b;
        // Buttons can sit in nested containers, so their positions are first mapped to the page
        // and then compared. Rows are told apart by the exact y: a button at (200, 10) comes
        // before one at (10, 11), and a shift of a single pixel makes a new row.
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
        // Labels are sorted within their own bar only; with several visible bars the captions
        // follow one another in the order findChildren() returns the bars.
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
                // Only the success flag matters here, not the value: "12.5" is dropped as a figure
                // and "记录数：" is kept. An empty text does not convert either, so the next line
                // tests for it separately.
                l->text().toDouble(&number);
                if (!l->text().isEmpty() && !number) captions << l->text();
            }
        }
        return captions;
    }

    // Finds the class name under which an item's window is registered, which is the key
    // ChildWindows::find() takes. An unknown item gives an empty string.
    static QString windowOf(const QString& item) {
        for (const MainMenu& m : MainMenuLayout())
            for (const MainMenuItem& it : m.items)
                if (it.name == item) return it.window;
        return {};
    }
};

// Walks the table in one administrator session and reuses windows between rows. A window keeps the
// tab an earlier row chose, so the rows without a tab must come before the tab rows of the same
// item. Hidden items such as s_jygl can have rows too, because the action is triggered directly
// and not clicked in a menu.
TEST_F(ButtonRowsTest, WindowsShowTheirButtonsAndStatusPanelsInTheirOrder) {
    Login::startSession(QStringLiteral("admin"));
    w->applyMenuRights();
    // The order is read from positions on screen, so the window gets a fixed size before it is
    // shown.
    w->resize(1366, 768);
    w->show();
    settle();
    for (const Row& r : kRows) {
        const QString item = QString::fromLatin1(r.item);
        // Names the row in every failure message, for example "N22 本趟洗车", since all rows run
        // through the same checks.
        const QString where = item + (r.tab ? u' ' + QString::fromUtf8(r.tab) : QString());
        // The command runs only if its window is not open. Triggering it again would replace an
        // open window by a fresh one, and opening another item may have closed the one an earlier
        // row used.
        if (!ChildWindows::find(windowOf(item))) {
            w->menuItem(item)->trigger();
            settle();
        }
        QWidget* page = ChildWindows::find(windowOf(item));
        // A missing window, tab or opener ends the whole test, as the steps after it would use a
        // null pointer or a bad index. Differences in buttons or panels are only recorded, and the
        // next row goes on.
        ASSERT_TRUE(page) << where.toStdString();
        if (r.tab) {
            auto* tabs = page->findChild<QTabWidget*>();
            ASSERT_TRUE(tabs) << where.toStdString();
            // The tab is found by its caption, so moving tabs does not disturb the table. A
            // caption that is not there leaves -1 and is caught before setCurrentIndex().
            int index = -1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QString::fromUtf8(r.tab)) index = i;
            ASSERT_GE(index, 0) << where.toStdString();
            tabs->setCurrentIndex(index);
            settle();
            // From here on only the tab's own content is read: buttons of the window that stand
            // outside the tabs do not belong in a tab's row.
            page = tabs->widget(index);
        }
        if (r.opener) {
            // The dialog the button opens, read while it is shown.
            QPushButton* opener = nullptr;
            // Both the caption and the visibility must match, because the same caption may also
            // stand on a tab that is not in front. If several match, the last one found is
            // clicked.
            for (QPushButton* b : page->findChildren<QPushButton*>())
                if (b->isVisible() && b->text() == QString::fromUtf8(r.opener)) opener = b;
            ASSERT_TRUE(opener) << where.toStdString();
            bool shown = false;
            // The handler is set up before the click, since click() may not return until the
            // dialog is closed. It reads the dialog while its widgets are visible and then rejects
            // it, so nothing is saved.
            WhenDialog([&](QDialog* d) {
                shown = true;
                settle();
                EXPECT_EQ(buttonsOf(d), r.buttons) << where.toStdString() << " " << r.opener;
                EXPECT_EQ(panelsOf(d), r.panels) << where.toStdString() << " " << r.opener;
                d->reject();
            });
            opener->click();
            settle();
            // Without this flag a button that opened no dialog would pass, because the comparisons
            // inside the handler would never have run.
            EXPECT_TRUE(shown) << where.toStdString() << " " << r.opener;
            // A row with an opener says nothing about the page below the dialog; that page needs a
            // row without one.
            continue;
        }
        EXPECT_EQ(buttonsOf(page), r.buttons) << where.toStdString();
        // A status bar the tabs share stands outside them.
        QStringList panels = panelsOf(page);
        // The whole window is searched only when the tab itself shows no caption. An empty panel
        // list in a tab row therefore means that neither the tab nor the window around it shows
        // any.
        if (panels.isEmpty() && r.tab) panels = panelsOf(ChildWindows::find(windowOf(item)));
        EXPECT_EQ(panels, r.panels) << where.toStdString();
    }
}

}  // namespace
