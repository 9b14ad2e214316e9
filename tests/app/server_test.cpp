// Windows opened while the server of the network edition is down (PostgreSQL only): the
// test stops and starts the suite's throwaway cluster through JYCLGL_TEST_PG_CTL, so these
// cases run while no other test runs.
#include "core/childwindows.h"
#include "core/prompt.h"
#include "core/query.h"
#include "support/mainwindowtest.h"
#include "support/testserver.h"

#include <QAction>
#include <QComboBox>
#include <QTest>

namespace {

class ServerDownTest : public MainWindowTestBase {
protected:
    void SetUp() override {
        if (!TestOnPostgres()) GTEST_SKIP() << "the embedded database has no server";
        if (!TestServer::configured()) GTEST_SKIP() << "JYCLGL_TEST_PG_CTL is not set";
        MainWindowTestBase::SetUp();
    }
    void TearDown() override {
        m_server.startIfDown();
        MainWindowTestBase::TearDown();
    }
    void server(const char* what) { m_server.control(what); }

private:
    TestServer m_server;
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

    server("start");
    QTest::mouseClick(fleets, Qt::LeftButton);
    fleets->hidePopup();
    EXPECT_GE(fleets->findText("一车队"), 0);
    EXPECT_GE(fleets->findText("二车队"), 0);
    EXPECT_EQ(Prompt::texts().size(), 1);
}

}  // namespace
