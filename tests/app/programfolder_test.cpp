// The program started on a program folder that holds nothing of the program's own files (a
// new --home, or a user's data folder under an installed program): every print, the status
// pictures, the import templates and the help folder work at once.
#include "core/apppaths.h"
#include "core/importtemplates.h"
#include "core/query.h"
#include "core/report/reporttemplate.h"
#include "core/rights.h"
#include "core/report/ui/reportpreview.h"
#include "core/report/ui/reports.h"
#include "core/session.h"
#include "core/ui/prompt.h"
#include "running/fuelwindows.h"
#include "support/fixtures.h"
#include "support/mainwindowtest.h"
#include "transport/dispatchwindows.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class ProgramFolderTest : public MainWindowTestBase {
protected:
    // What a clerk reaches from a program folder without any of the program's own files.
    void expectShippedFilesWork() {
        const QDir home(AppPaths::programFolder());
        for (const char* folder : {"report", "backpic", "导入模板", "操作说明"})
            ASSERT_FALSE(home.exists(QString::fromUtf8(folder))) << folder;

        // Every report prints.
        for (const char* name : {"sdg", "104", "st", "105", "sdgck2w_dz"}) {
            SCOPED_TRACE(name);
            std::unique_ptr<ReportPreview> preview(Reports::preview(QString::fromLatin1(name)));
            ASSERT_TRUE(preview);
            EXPECT_GE(preview->document().pageCount(), 1);
        }
        EXPECT_EQ(Prompt::texts(), QStringList());

        // The status board shows the state's picture, not the plain tile of a missing one.
        AddVehicle(QStringLiteral("甘A001"), QStringLiteral("一车队"));
        Query().sql("update cl_cldab set dqzt='可用'").exec();
        SessionFleet = kAllFleets;
        {
            TFormftgl board;
            board.show();
            ASSERT_EQ(board.ImageEnMView1->count(), 1);
            const QImage shown = board.ImageEnMView1->item(0)->icon().pixmap(QSize(50, 50)).toImage();
            const QImage picture(QStringLiteral(":/backpic/可用.bmp"));
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
        }

        // The import template links open the templates, and the folder lists both.
        TFormdyzl d;
        emit d.findChild<QLabel*>(QStringLiteral("Label1"))->linkActivated("#");
        ASSERT_FALSE(Prompt::openedPaths().isEmpty());
        EXPECT_EQ(QDir(Prompt::openedPaths().last()).entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name),
                  QStringList({ImportTemplates::kFuelFile, ImportTemplates::kTopUpFile}));
        TFormdrjyjl import(nullptr, true);
        for (const char* link : {"Label1", "Label2"}) {
            emit import.findChild<QLabel*>(QString::fromLatin1(link))->linkActivated("#");
            EXPECT_TRUE(QFileInfo(Prompt::openedPaths().last()).isFile()) << Prompt::openedPaths().last().toStdString();
        }

        // Help opens the manual's folder.
        w->menuItem("N9")->trigger();
        EXPECT_TRUE(QFileInfo::exists(Prompt::openedPaths().last() + QStringLiteral("/README.txt")))
            << Prompt::openedPaths().last().toStdString();
        EXPECT_EQ(Prompt::texts(), QStringList());
    }
};

TEST_F(ProgramFolderTest, EmptyHomeBesideTheBuiltProgram) {
    // The program of the build, started with --home on this test's fresh folder.
    AppPaths::init({QStringLiteral("jyclgl"), QStringLiteral("--home"), home()}, QStringLiteral(JY_PROGRAM_DIR));
    ASSERT_EQ(AppPaths::programFolder(), QDir(home()).absolutePath());
    expectShippedFilesWork();
}

// scripts/test.sh installs the program (cmake --install) and names the prefix in
// JYCLGL_TEST_INSTALL.
TEST_F(ProgramFolderTest, InstalledProgramUsesTheUsersDataFolder) {
    const QString prefix = qEnvironmentVariable("JYCLGL_TEST_INSTALL");
    if (prefix.isEmpty()) GTEST_SKIP() << "no installed program (JYCLGL_TEST_INSTALL)";
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    AppPaths::init({QStringLiteral("jyclgl")}, prefix + QStringLiteral("/bin"));
    EXPECT_EQ(AppPaths::programFolder(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    EXPECT_TRUE(AppPaths::programFolder().startsWith(data.path()));
    EXPECT_TRUE(QFileInfo(AppPaths::programFolder()).isDir());
    EXPECT_EQ(AppPaths::shippedFolder(), QDir(prefix + QStringLiteral("/share/jyclgl")).absolutePath());
    expectShippedFilesWork();
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace
