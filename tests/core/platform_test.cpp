/*
 * Checks the shared pieces of the user interface: messages and file dialogs, Qt's translated
 * texts, the guard around event handlers, the child windows, the wait box and the built-in style.
 * Prompt keeps its mode, queued answers, recorded messages and last folder in static state, so
 * tests that read them switch scripting on and reset first. In scripted mode a call takes its
 * queued answer and is recorded, which lets the guard's messages be read back as text.
 */
#include "core/ui/childwindows.h"
#include "core/db/database.h"
#include "core/ui/guard.h"
#include "core/helpers.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "core/ui/style.h"
#include "core/ui/waitbox.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMessageBox>
#include <QTimer>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {
// Carries out pending deleteLater() calls, which otherwise wait for an event loop, so the pointer
// checks after a close see the result.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
}

TEST(Prompt, ScriptedAnswersAndRecordedTexts) {
    Prompt::setScripted(true);
    Prompt::reset();
    Prompt::setNextAnswer(true);
    EXPECT_TRUE(Prompt::ask("要删除吗？"));
    EXPECT_FALSE(Prompt::ask("再问一次"));  // nothing queued: 否
    Prompt::info("完成");
    // Both questions and the information count, the question answered by default included; the
    // size is asserted first because the entries are then read by index.
    ASSERT_EQ(Prompt::shown().size(), 3);
    EXPECT_EQ(Prompt::shown()[0].title, "询问");
    EXPECT_EQ(Prompt::shown()[2].title, "提示");
    EXPECT_EQ(Prompt::texts(), QStringList({"要删除吗？", "再问一次", "完成"}));
    Prompt::setNextFile("/tmp/a.xls");
    EXPECT_EQ(Prompt::saveFileName(nullptr, "", "", ""), "/tmp/a.xls");
    // The queued file was used up by the call before, so this one returns an empty name, as a
    // cancelled dialog does.
    EXPECT_EQ(Prompt::saveFileName(nullptr, "", "", ""), "");
    Prompt::openPath("/tmp");
    EXPECT_EQ(Prompt::openedPaths(), QStringList{"/tmp"});
}

// A box of a short text is still as wide as its title needs in the title bar (the title's
// bold face, the window icon and the close button), so the window manager does not cut it.
TEST(Prompt, AMessageBoxIsWideEnoughForItsTitle) {
    // Scripting is off because only a real box has a width to measure.
    Prompt::setScripted(false);
    QFont bold = QApplication::font();
    bold.setBold(true);
    const std::pair<const char*, const char*> cases[] = {
        {"提示", "新增成功"}, {"询问", "删除？"}, {"挂靠项目到期数据提醒与处理", "好"}};
    for (const auto& [title, text] : cases) {
        int width = 0;
        // The box blocks until it is closed, so the timer fires inside its event loop, takes the
        // width and closes it. If no box is active, the width stays 0 and the check fails.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                width = box->width();
                box->done(0);
            }
        });
        // A text ending in the full-width question mark is shown as a question, the others as
        // information.
        if (QString::fromUtf8(text).endsWith(u'？')) Prompt::ask(QString::fromUtf8(text), QString::fromUtf8(title));
        else Prompt::info(QString::fromUtf8(text), QString::fromUtf8(title));
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(title)) + 96) << title;
    }
    // The mode is static, so it is put back for the tests that follow.
    Prompt::setScripted(true);
}

TEST(Prompt, FileDialogsStartInTheFolderLastUsedWithTheSuggestedName) {
    Prompt::setScripted(true);
    Prompt::reset();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(Prompt::startPath("部门.xls"), QDir(documents).filePath("部门.xls"));
    EXPECT_EQ(Prompt::startPath("/srv/x.pdf"), "/srv/x.pdf");   // a full path is kept
    // Blanks at the ends are dropped, while inner blanks and the slash become underscores.
    EXPECT_EQ(Prompt::suggestedFileName(" 打印预览 - 运输单/2 ", "pdf"), "打印预览_-_运输单_2.pdf");

    QTemporaryDir dir;
    // This dialog still starts in the documents folder; the folder of the file it returns is where
    // the next ones start.
    Prompt::setNextFile(dir.filePath("a.xls"));
    Prompt::saveFileName(nullptr, "", "部门.xls", "");
    EXPECT_EQ(Prompt::lastStartPath(), QDir(documents).filePath("部门.xls"));
    Prompt::saveFileName(nullptr, "", "员工.xls", "");   // cancelled: the folder stays
    EXPECT_EQ(Prompt::lastStartPath(), QDir(dir.path()).filePath("员工.xls"));
    // Opening shares the remembered folder with saving; without a suggested name the start path is
    // the folder itself.
    Prompt::openFileName(nullptr, "", "", "");
    EXPECT_EQ(Prompt::lastStartPath(), dir.path());
}

TEST(Style, QtsOwnDialogsAndMenusSpeakChinese) {
    ASSERT_TRUE(LoadQtChineseTranslation(*qApp)) << "Qt's translations (qt6-translations-l10n) are missing";
    // translate() returns the source text when it finds no translation, so a different text proves
    // one was loaded.
    EXPECT_NE(QCoreApplication::translate("QLineEdit", "&Undo"), "&Undo");
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Save As"), "Save As");
}

TEST(Guarded, ShowsTheErrorAndEndsTheHandler) {
    Prompt::setScripted(true);
    Prompt::reset();
    bool after = false;
    // The exception does not leave Guarded: its message is shown and the result is false, while a
    // handler that runs through gives true, as the last check shows.
    EXPECT_FALSE(Guarded([&] {
        throw DbError("数据库错误：表不存在");
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_EQ(Prompt::lastText(), "数据库错误：表不存在");
    EXPECT_FALSE(Guarded([] { throw InputError{"请输入正确的日期！"}; }));
    EXPECT_EQ(Prompt::lastText(), "请输入正确的日期！");
    // A library's exception shows a Chinese message, never its own English text.
    EXPECT_FALSE(Guarded([] { throw std::bad_alloc(); }));
    EXPECT_EQ(Prompt::lastText(), "内存不足，操作未能完成。请关闭其他程序后再试。");
    EXPECT_FALSE(Guarded([] { throw std::length_error("basic_string::_M_create"); }));
    EXPECT_EQ(Prompt::lastText(), "操作失败。");
    EXPECT_TRUE(Guarded([] {}));
}

TEST(ChildWindows, OneInstancePlacedAtChildTopLeftAndFreshAfterClose) {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    ChildWindows::setArea(&area);
    int made = 0;
    auto make = [&] { ++made; return new QLabel("a"); };
    // QPointer turns null when its widget is deleted, which is how the closing is checked below.
    QPointer<QLabel> a = ChildWindows::open("TFormA", make);
    QLabel* again = ChildWindows::open("TFormA", make);
    EXPECT_EQ(a, again);
    EXPECT_EQ(made, 1);
    // The area wraps each widget in a subwindow, and it is the subwindow that gets placed.
    auto* sub = qobject_cast<QMdiSubWindow*>(a->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->pos(), QPoint(ChildLeft, ChildTop));

    QPointer<QWidget> board = ChildWindows::show("TFormftgl", [] { return new QLabel("board"); });
    // Closes TFormA but spares TFormftgl, which only the full CloseChildWindows() below removes.
    CloseChildWindowsKeepStatus();
    flushDeletes();
    EXPECT_TRUE(a.isNull());
    EXPECT_FALSE(board.isNull());
    EXPECT_EQ(ChildWindows::openClasses(), QStringList{"TFormftgl"});

    QLabel* b = ChildWindows::open("TFormA", make);
    EXPECT_EQ(made, 2);  // a fresh window
    EXPECT_TRUE(b);
    CloseChildWindows();
    flushDeletes();
    EXPECT_TRUE(board.isNull());
    EXPECT_TRUE(ChildWindows::openClasses().isEmpty());
    // The area is a local variable, so the static pointer to it is cleared before it goes away.
    ChildWindows::setArea(nullptr);
}

TEST(WaitBox, EnterClosesIt) {
    Ttsfm box;
    EXPECT_EQ(box.windowTitle(), "信息提示框");
    box.Label1->setText("正在备份数据，请稍候……");
    box.setActive(true);
    box.show();
    // Escape is sent first, while the box is open, so a box that closed on any key would fail
    // here.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_TRUE(box.isVisible());
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
}

TEST(Style, BuiltInStyleIsACompressedResource) {
    QFile f(":/style/app.qss");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reading the resource through QFile gives the unpacked text, so a plain class name can be
    // found in it.
    EXPECT_TRUE(f.readAll().contains("QMdiArea"));
}
