// Windows opened while the server of the network edition is down (PostgreSQL only): the
// test stops and starts the suite's throwaway cluster through JYCLGL_TEST_PG_CTL, so these
// cases run while no other test runs.
#include "core/schema.h"
#include "core/ui/childwindows.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/ui/waitnotice.h"
#include "core/savemarks.h"
#include "finance/cashwindows.h"
#include "finance/debtwindows.h"
#include "masterdata/fuelcardwindows.h"
#include "masterdata/lookupdialogs.h"
#include "transport/dispatchwindows.h"
#include "support/drive.h"
#include "support/mainwindowtest.h"
#include "support/testserver.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

class ServerDownTest : public MainWindowTestBase {
protected:
    void SetUp() override {
        if (!TestOnPostgres()) GTEST_SKIP() << "the embedded database has no server";
        if (!TestServer::configured()) GTEST_SKIP() << "JYCLGL_TEST_PG_CTL is not set";
        MainWindowTestBase::SetUp();
    }
    void TearDown() override {
        if (m_commitsHang) hangCommits(false);
        m_server.startIfDown();
        MainWindowTestBase::TearDown();
    }
    void server(const char* what) { m_server.control(what); }
    void hangCommits(bool on) {
        TestServer::hangCommits(on);
        m_commitsHang = on;
    }
    void loginAdmin() {
        w->show();
        Login::startSession(QStringLiteral("admin"));
        w->applyMenuRights();
    }

private:
    TestServer m_server;
    bool m_commitsHang = false;
};

TEST_F(ServerDownTest, AWindowOpenedWithoutTheServerSaysSoOnceAndItsFleetListFillsAtItsNextUse) {
    for (const char* fleet : {"一车队", "二车队"})
        Query().sql("insert into cl_sscdb (sscd) values (:sscd)").bind("sscd", QString::fromUtf8(fleet)).exec();
    w->show();
    Login::startSession(QStringLiteral("admin"));
    w->applyMenuRights();
    server("stop");
    Prompt::reset();
    w->menuItem(QStringLiteral("N22"))->trigger();   // 车辆运输管理
    ASSERT_EQ(Prompt::texts().size(), 1) << Prompt::texts().join("\n---\n").toStdString();
    EXPECT_TRUE(Prompt::texts().first().startsWith("与数据库服务器的连接断开了")) << Prompt::texts().first().toStdString();
    QWidget* window = ChildWindows::find(QStringLiteral("TFormclysgl"));
    ASSERT_TRUE(window);   // it stays, usable once the server is back
    auto* fleets = window->findChild<QComboBox*>(QStringLiteral("ComboBox3"));
    ASSERT_TRUE(fleets);
    EXPECT_EQ(fleets->findText("一车队"), -1);
    EXPECT_EQ(fleets->currentText(), "管理所有车队");   // the scope it queries with, not a blank

    server("start");
    EXPECT_EQ(fleets->currentText(), "管理所有车队");
    QTest::mouseClick(fleets, Qt::LeftButton);
    fleets->hidePopup();
    EXPECT_GE(fleets->findText("一车队"), 0);
    EXPECT_GE(fleets->findText("二车队"), 0);
    EXPECT_EQ(Prompt::texts().size(), 1);
}

// A click on a lookup list where a clerk clicks it: the text of an editable combo, the
// items of a list.
void use(QWidget* list) {
    if (auto* box = qobject_cast<QComboBox*>(list)) {
        QTest::mouseClick(box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box, Qt::LeftButton);
        box->hidePopup();
    } else if (auto* items = qobject_cast<QListWidget*>(list)) {
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    }
}

bool holds(QWidget* list, const QString& text) {
    if (auto* box = qobject_cast<QComboBox*>(list)) return box->findText(text) >= 0;
    if (auto* items = qobject_cast<QListWidget*>(list)) return !items->findItems(text, Qt::MatchExactly).isEmpty();
    return false;
}

TEST_F(ServerDownTest, LookupListsOfAWindowOpenedWithoutTheServerSayItOnceAndFillAtTheirNextUse) {
    struct List {
        const char* name;
        const char* shown;   // a row the seed gave it
    };
    struct Case {
        const char* what;
        std::vector<const char*> seed;
        std::function<QWidget*()> open;   // opens the window, returns it
        std::vector<List> lists;
    };
    const auto menu = [this](const char* item, const char* window) {
        return [this, item, window]() -> QWidget* {
            w->menuItem(QString::fromLatin1(item))->trigger();
            return ChildWindows::find(QString::fromLatin1(window));
        };
    };
    std::unique_ptr<QDialog> unitLookup;
    Query unitRows;
    const std::vector<Case> cases = {
        {"车辆状态图: brands, models, fleets",
         {"insert into cl_cldab (cphm, clpp, clxh, sscd) values ('京A10001', '解放', 'J6P', '一车队')"},
         // Its menu command reads the leave records first and opens nothing without the
         // server; the board's own lists are read when it shows.
         []() -> QWidget* {
             Guarded([] { ChildWindows::show(QStringLiteral("TFormftgl"), [] { return new TFormftgl; }); });
             return ChildWindows::find(QStringLiteral("TFormftgl"));
         },
         {{"cb2", "解放"}, {"cb3", "J6P"}, {"cb4", "一车队"}}},
        {"操作员管理: fleets", {"insert into cl_sscdb (sscd) values ('一车队')"}, menu("s_czygl", "Tuserfm"),
         {{"ComboBox1", "一车队"}}},
        {"操作授权管理: operators and function groups",
         {"insert into fcd (ownerename, ownercname) values ('t_group', '测试功能组')"},
         menu("s_sqgl", "Tyhsqglfm"),
         {{"ComboBox1", "admin"}, {"Look1", "测试功能组"}}},
        {"发送广播信息: senders", {"insert into cl_ygb (ygxm) values ('张三')"}, menu("N7", "TFormgbtzcx"),
         {{"ComboBox1", "张三"}}},
        {"费用名称设置: categories", {"insert into x_fymcb2 (fylx, fymc) values ('过路费', '高速费')"},
         menu("N26", "TFormfymcgl"), {{"ComboBox1", "过路费"}}},
        {"单位 lookup: unit types", {"insert into cl_wldwlxb (wldwlx) values ('运输公司')"},
         [&]() -> QWidget* {
             // Opened by a handler, as a form's lookup button opens it.
             Guarded([&] {
                 unitLookup = std::make_unique<TFormdcdwxx>(unitRows, w.get());
                 unitLookup->show();
             });
             return unitLookup.get();
         },
         {{"ComboBox1", "运输公司"}}},
    };
    loginAdmin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* statement : c.seed) Query().sql(QString::fromUtf8(statement)).exec();
        server("stop");
        Prompt::reset();
        QPointer<QWidget> window = c.open();
        ASSERT_EQ(Prompt::texts().size(), 1) << Prompt::texts().join("\n---\n").toStdString();
        EXPECT_TRUE(Prompt::texts().first().startsWith("与数据库服务器的连接断开了")) << Prompt::texts().first().toStdString();
        ASSERT_TRUE(window);   // it stays, usable once the server is back
        for (const List& l : c.lists) {
            auto* list = window->findChild<QWidget*>(QString::fromLatin1(l.name));
            ASSERT_TRUE(list) << l.name;
            EXPECT_FALSE(holds(list, QString::fromUtf8(l.shown))) << l.name;
        }

        server("start");
        for (const List& l : c.lists) {
            auto* list = window->findChild<QWidget*>(QString::fromLatin1(l.name));
            use(list);
            EXPECT_TRUE(holds(list, QString::fromUtf8(l.shown))) << l.name;
        }
        EXPECT_EQ(Prompt::texts().size(), 1) << Prompt::texts().join("\n---\n").toStdString();
        ChildWindows::closeAll();
        unitLookup.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A list whose query failed with the server gone says so instead of showing an empty result;
// 查询 fills it again once the server is back.
TEST_F(ServerDownTest, AListWhoseQueryFailedSaysSoInsteadOfCountingNothing) {
    Query().sql("insert into cl_ykczb(ykbh,ykdw,czje,drq) values('1001','中石化',100,'2024-01-05 00:00:00')").exec();
    TFormykczcx list;
    list.show();
    ASSERT_EQ(list.countText(), "1");
    ASSERT_EQ(list.sumText(), "100");
    server("stop");
    Prompt::reset();
    QTest::mouseClick(list.button(ListWindowSpec::Search), Qt::LeftButton);
    ASSERT_EQ(Prompt::texts().size(), 1);
    EXPECT_TRUE(Prompt::texts().first().startsWith("与数据库服务器的连接断开了")) << Prompt::texts().first().toStdString();
    EXPECT_EQ(list.countText(), MasterListWindow::kQueryFailed);
    EXPECT_EQ(list.sumText(), "");
    EXPECT_EQ(list.grid()->rowCount(), 0);

    server("start");
    QTest::mouseClick(list.button(ListWindowSpec::Search), Qt::LeftButton);
    EXPECT_EQ(list.countText(), "1");
    EXPECT_EQ(list.sumText(), "100");
    EXPECT_EQ(Prompt::texts().size(), 1);
}

// A wait of more than a second shows a wait cursor and the line in the main window's status
// bar until the action that waited ends; what was clicked during it is dropped, what is clicked after it is not.
TEST_F(ServerDownTest, ALongWaitShowsItselfAndDropsTheClicksMadeMeanwhile) {
    w->show();
    InstallWaitNotice();
    struct Seen {
        bool waiting;
        bool waitCursor;
        QString status;
    };
    QList<Seen> seen;
    Database::setWaitNotice([&](bool waiting) {
        ShowWaitNotice(waiting);
        const QCursor* c = QApplication::overrideCursor();
        seen.append({waiting, c && c->shape() == Qt::WaitCursor, w->statusBar()->currentMessage()});
    });
    QPushButton button(QStringLiteral("确定"));
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    // Input made at a time of the window system's clock, `ms` after the first.
    QElapsedTimer clock;
    clock.start();
    constexpr ulong kStart = 5'000'000;
    const auto clickAt = [&](qint64 ms) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            e.setTimestamp(kStart + ulong(ms));
            QApplication::sendEvent(&button, &e);
        }
    };
    clickAt(0);
    ASSERT_EQ(clicks, 1);

    Query q;
    q.sql("select 7 as expr1000 from pg_sleep(1.5)").open();
    const qint64 ended = clock.elapsed();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].waiting && seen[0].waitCursor);
    EXPECT_EQ(seen[0].status, QString::fromUtf8(kWaitNoticeText));
    // The statement answered, but the action goes on: the notice stays until it ends.
    EXPECT_FALSE(seen[1].waiting);
    EXPECT_TRUE(seen[1].waitCursor);
    EXPECT_EQ(seen[1].status, QString::fromUtf8(kWaitNoticeText));
    QCoreApplication::processEvents();   // the action has ended
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w->statusBar()->currentMessage(), "");

    clickAt(ended / 2);   // during the wait: handled only now
    EXPECT_EQ(clicks, 1);
    clickAt(clock.elapsed() + 50);
    EXPECT_EQ(clicks, 2);
    Database::setWaitNotice({});
}

// A save whose commit the server takes but never answers may have completed. Saved again from
// the same dialog once the server answers, it is found instead of written twice: the clerk is
// told the save was done, the list behind shows it and the dialog the figures as they are.
TEST_F(ServerDownTest, ASaveTheServerTookButNeverAnsweredIsFoundWhenSavedAgainNotMadeTwice) {
    Login::startSession(QStringLiteral("admin"));
    Query().sql("insert into cl_ykxxb (ykbh, ykdw, dqye) values ('1001', '中石化', 1000)").exec();
    ConnParams p = Database::params(kMainDb);
    p.answerLimitMs = 1000;
    QString error;
    ASSERT_TRUE(Schema::openMigrated(kMainDb, p, &error)) << error.toStdString();
    const auto count = [](const char* sql) { return Query().sql(QString::fromUtf8(sql)).open().integer("expr1000"); };

    struct Case {
        const char* what;
        // Opens the dialog filled with one entry; its 保存 button and the rows it writes.
        std::function<QDialog*(std::function<void()> afterSave)> open;
        const char* saveButton;
        const char* rows;
    };
    QString shown;         // the number the dialog shows (none for a top-up)
    QStringList balances;  // the card's balance as each top-up dialog showed it
    const std::vector<Case> cases = {
        {"油卡充值",
         [&shown, &balances](std::function<void()> afterSave) {
             auto* d = new TFormykcz;
             shown.clear();
             d->setAfterSave(std::move(afterSave));
             d->show();
             drive::type(d, "Edit1", "1001");
             QTest::keyClick(d->findChild<QLineEdit*>("Edit1"), Qt::Key_Return);
             balances << d->findChild<QLineEdit*>("Edit3")->text();
             drive::type(d, "Edit4", "500");
             return d;
         },
         "BitBtn1", "select count(*) as expr1000 from cl_ykczb where czje = 500"},
        {"新增收入",
         [&shown](std::function<void()> afterSave) {
             auto* d = new TFormxzsr(nullptr);
             d->setAfterSave(std::move(afterSave));
             d->prepare();
             d->show();
             shown = d->edjh->text();
             d->Edit1->setText("运费");
             d->Edit2->setText("250");
             return d;
         },
         "BitBtn1", "select count(*) as expr1000 from dd_hkb where hkje = 250"},
        {"欠款登记",
         [&shown](std::function<void()> afterSave) {
             auto* d = new TFormqkdj;
             d->setAfterSave(std::move(afterSave));
             d->startNew();
             d->show();
             shown = d->text("djh");
             d->setText("khmc", "张三");
             d->setText("qkje", "100");
             d->setText("yghrq", Fmt::date(QDate::currentDate().addDays(30)));
             return d;
         },
         "BitBtn1", "select count(*) as expr1000 from x_khqkmxb where qkje = 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int listReads = 0;
        std::unique_ptr<QDialog> d(c.open([&] { ++listReads; }));
        hangCommits(true);
        Prompt::reset();
        drive::click(d.get(), c.saveButton);
        ASSERT_EQ(Prompt::texts().size(), 1) << Prompt::texts().join("\n---\n").toStdString();
        EXPECT_TRUE(Prompt::texts().first().startsWith("数据库服务器在保存的最后一步没有应答")) << Prompt::texts().first().toStdString();
        EXPECT_EQ(listReads, 0);
        hangCommits(false);
        ASSERT_EQ(count(c.rows), 1);   // the server committed it after all

        drive::click(d.get(), c.saveButton);   // the clerk "checks" and saves again
        ASSERT_EQ(Prompt::texts().size(), 2) << Prompt::texts().join("\n---\n").toStdString();
        // It names the number it found, where the dialog took one.
        EXPECT_EQ(Prompt::texts().last(), SaveMarks::doneMessage(shown));
        EXPECT_EQ(count(c.rows), 1);
        EXPECT_EQ(listReads, 1);
        // The entry after it is saved as any other.
        d.reset(c.open([&] { ++listReads; }));
        drive::click(d.get(), c.saveButton);
        EXPECT_EQ(count(c.rows), 2) << Prompt::texts().join("\n---\n").toStdString();
    }
    EXPECT_EQ(balances, QStringList({"1000", "1500"}));   // the next top-up starts from the one found
    EXPECT_EQ(Query().sql("select dqye from cl_ykxxb where ykbh = '1001'").open().num("dqye"), 2000);
}

}  // namespace
