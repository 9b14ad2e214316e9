/*
 * Drives the backup and initialisation windows through the main window's menu commands and their
 * own buttons, as an operator would. Prompt is scripted: a file or an answer is set before the
 * click that asks for it, and the texts shown are read afterwards. What really happened is checked
 * on the disk and by counting rows, 运输部 in cl_bmb being the row that is deleted, restored or
 * emptied. On PostgreSQL most cases move the main connection to the embedded file first; one
 * fixture stays on the server.
 */
#include "core/backup.h"
#include "core/schema.h"
#include "core/ui/childwindows.h"
#include "core/login.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/session.h"
#include "system/maintenance_windows.h"
#include "support/drive.h"
#include "support/mainwindowtest.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class MaintenanceWindowTest : public MainWindowTestBase {
protected:
    void SetUp() override {
        MainWindowTestBase::SetUp();
        if (TestOnPostgres() && embedded) {
            ConnParams p;
            p.sqliteFile = home() + QStringLiteral("/dat/jyclgl.db");
            QString error;
            ASSERT_TRUE(Schema::openMigrated(kMainDb, p, &error)) << error.toStdString();
        }
        Login::startSession(QStringLiteral("admin"));
        Query().sql("insert into cl_bmb (bmmc) values (:m)").bind("m", QStringLiteral("运输部")).exec();
    }
    template <class W>
    W* open(const char* item, const char* cls) {
        // Null when the window did not open or is of another class, so callers check the result
        // before using it.
        w->runCommand(QString::fromLatin1(item));
        return qobject_cast<W*>(ChildWindows::find(QString::fromLatin1(cls)));
    }
    // Read by SetUp(), so a derived fixture has to change it before calling the base version.
    bool embedded = true;
};

// The restore controls show for the administrator only, whatever the case and spaces of
// the code; the hidden menu item opens the window through its opener.
TEST_F(MaintenanceWindowTest, RestoreControlsOnlyForTheAdministrator) {
    EXPECT_FALSE(w->menuItem("s_sjbf")->isVisible());
    const struct {
        const char* code;
        bool admin;
    } cases[] = {{"admin ", true}, {"ADMIN", true}, {"li", false}, {"administrator", false}};
    for (const auto& c : cases) {
        // Closes the window of the last pass, so that the next one is opened under the new
        // operator code.
        ChildWindows::closeAll();
        SessionUserCode = QString::fromLatin1(c.code);
        auto* f = open<TFormxtbf>("s_sjbf", "TFormxtbf");
        ASSERT_TRUE(f) << c.code;
        // isHidden() tells whether the control itself was hidden, whatever the state of the
        // windows around it.
        EXPECT_EQ(!f->spb2->isHidden(), c.admin) << c.code;
        EXPECT_EQ(!f->rb3->isHidden(), c.admin) << c.code;
        EXPECT_EQ(!f->Edit2->isHidden(), c.admin) << c.code;
        EXPECT_TRUE(f->BitBtn5->isHidden());
        EXPECT_TRUE(f->RadioButton1->isChecked());
        EXPECT_EQ(f->Edit1->text(), Backup::defaultFolder());
        EXPECT_FALSE(f->Edit1->isEnabled());
        EXPECT_TRUE(f->lbNetwork->isHidden());
    }
    // Someone else cannot restore even by calling the handler.
    auto* f = ChildWindows::find("TFormxtbf");
    // The session still has the code "administrator" from the last case. The handler must refuse
    // by itself, not rely on its button being hidden.
    qobject_cast<TFormxtbf*>(f)->restore();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("您没有此权限！"));
}

TEST_F(MaintenanceWindowTest, BackUpToAChosenFolderThenRestoreIt) {
    const QString chosen = home() + QStringLiteral("/u盘");
    ASSERT_TRUE(QDir().mkpath(chosen));
    auto* f = open<TFormxtbf>("s_sjbf", "TFormxtbf");
    ASSERT_TRUE(f);
    f->RadioButton2->click();
    EXPECT_TRUE(f->Edit1->isEnabled());
    // The slash and the colon are dropped, leaving "ab1" behind whatever text the box already had.
    QTest::keyClicks(f->Edit1, "a/b:1");   // only letters and digits are typed
    EXPECT_TRUE(f->Edit1->text().endsWith("ab1"));
    Prompt::setNextFile(chosen);
    f->BitBtn4->click();
    EXPECT_EQ(f->Edit1->text(), QDir::toNativeSeparators(chosen));
    f->spb1->click();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("数据备份完毕"));
    EXPECT_TRUE(QFileInfo(chosen + "/jyclgl.db").isFile());
    // A window that deletes itself does so by a posted event. No event loop runs here, so the
    // event is sent by hand before the window is looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ChildWindows::find("TFormxtbf"), nullptr);   // the window closed itself

    // With no rows left, a count of 1 after the restore can come only from the backup.
    Query().sql("delete from cl_bmb").exec();
    f = open<TFormxtbf>("s_sjbf", "TFormxtbf");
    // Restoring before a source is chosen only asks for one.
    f->spb2->click();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("请您先选择需恢复的源数据路径！"));
    f->rb3->click();
    Prompt::setNextFile(chosen + "/jyclgl.db");
    f->BitBtn5->click();
    Prompt::setNextAnswer(false);   // 否: nothing is replaced
    f->spb2->click();
    EXPECT_EQ(drive::rowCount("cl_bmb"), 0);
    Prompt::setNextAnswer(true);
    f->spb2->click();
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("数据已经恢复!"));
    EXPECT_EQ(drive::rowCount("cl_bmb"), 1);
}

class NetworkEditionTest : public MaintenanceWindowTest {
protected:
    void SetUp() override {
        // Set first, as the base SetUp() reads the flag to decide whether to leave the server's
        // database.
        embedded = false;
        MaintenanceWindowTest::SetUp();
    }
};

TEST_F(NetworkEditionTest, TheServersDatabaseIsNotCopied) {
    if (!TestOnPostgres()) GTEST_SKIP() << "the network edition runs on the server database";
    auto* f = open<TFormxtbf>("s_sjbf", "TFormxtbf");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->lbNetwork->isHidden());
    f->spb1->click();
    EXPECT_TRUE(Prompt::lastText().startsWith(QStringLiteral("网络版的数据库保存在数据库服务器上")));
    // The refusal comes before the default folder is made.
    EXPECT_FALSE(QFileInfo::exists(Backup::defaultFolder()));
}

TEST_F(MaintenanceWindowTest, InitialisationAsksFirstThenEmptiesAndTheNextLoginHasNoLookAhead) {
    // A value for the look-ahead that the emptied company table must no longer supply at the next
    // login.
    Query().sql("update cl_sygsmcb set fzr= :f").bind("f", QStringLiteral("30")).exec();
    auto* f = open<TFormcsh>("s_csh", "TFormcsh");
    ASSERT_TRUE(f);
    Prompt::setNextAnswer(false);
    f->BitBtn1->click();
    // The whole list of prompts is compared: after 否 nothing follows the question.
    EXPECT_EQ(Prompt::texts(), QStringList{"您确定要初始化吗？"});
    EXPECT_EQ(drive::rowCount("cl_bmb"), 1);
    EXPECT_EQ(drive::rowCount("cl_sygsmcb"), 1);

    Prompt::setNextAnswer(true);
    f->BitBtn1->click();
    ASSERT_EQ(Prompt::shown().last().title, QStringLiteral("系统提示"));
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("系统初始化完毕!"));
    // The bar is back at its start once the run is over.
    EXPECT_EQ(f->pg1->value(), 0);
    EXPECT_EQ(drive::rowCount("cl_bmb"), 0);
    EXPECT_GT(drive::rowCount("cl_sscdb"), 0);
    // Runs the steps after a login again, so the settings are read from the emptied table and do
    // not keep the 30.
    w->afterLogin(true);
    EXPECT_EQ(settings().str_tqs, QString());
}

}  // namespace
