// Opens every window of the main window's menu and toolbar at two main-window sizes and
// checks the frame the window table gives it.
#include "app/mainwindow.h"
#include "core/childwindows.h"
#include "core/datagrid.h"
#include "core/login.h"
#include "core/mainmenu.h"
#include "core/prompt.h"
#include "core/windowframes.h"
#include "support/drive.h"
#include "support/mainwindowtest.h"
#include "support/modal.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QAbstractScrollArea>
#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

class SweepTest : public MainWindowTestBase {
protected:
    void SetUp() override {
        MainWindowTestBase::SetUp();
        Login::startSession(QStringLiteral("admin"));
        w->applyMenuRights();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The child window of `windowClass` as the table frames it.
    void checkChild(const QString& where, const QString& windowClass) {
        QWidget* child = ChildWindows::find(windowClass);
        if (!child) {
            m_problems << where + QStringLiteral(": no window ") + windowClass;
            return;
        }
        auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
        if (!sub) {
            m_problems << where + QStringLiteral(": not a child window of the frame");
            return;
        }
        const WindowFrame frame = WindowFrameOf(windowClass);
        if (sub->isMaximized() != IsMaximisedFrame(frame))
            m_problems << where + (sub->isMaximized() ? QStringLiteral(": maximised") : QStringLiteral(": not maximised"));
        const Qt::WindowFlags f = sub->windowFlags();
        const bool buttons = !(f & Qt::CustomizeWindowHint) ||
                             (f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
        if (buttons != HasCaptionButtons(frame))
            m_problems << where + (buttons ? QStringLiteral(": has caption buttons") : QStringLiteral(": lacks caption buttons"));
    }

    void sweep(const QSize& size) {
        w->resize(size);
        w->show();
        settle();
        const QString at = QStringLiteral("%1×%2 ").arg(size.width()).arg(size.height());
        int opened = 0;
        for (const MainMenu& m : MainMenuLayout()) {
            for (const MainMenuItem& it : m.items) {
                if (it.modal || it.window.isEmpty() || !w->isWired(it.name)) continue;
                w->menuItem(it.name)->trigger();
                settle();
                checkChild(at + it.name + u' ' + it.caption, it.window);
                ++opened;
            }
        }
        EXPECT_GT(opened, 40);
        const QList<QToolButton*> buttons = w->findChild<QToolBar*>(QStringLiteral("spSkinPanel1"))->findChildren<QToolButton*>();
        for (QToolButton* b : buttons) {
            if (!b->isVisible() || b->objectName().isEmpty()) continue;
            const QStringList before = ChildWindows::openClasses();
            b->click();
            settle();
            QString opened;
            for (const QString& c : ChildWindows::openClasses())
                if (!before.contains(c) || ChildWindows::find(c)->isActiveWindow()) opened = c;
            if (opened.isEmpty()) opened = ChildWindows::openClasses().value(0);
            checkChild(at + b->objectName() + u' ' + b->text(), opened);
        }
        ChildWindows::closeAll();
        settle();
    }

    QStringList m_problems;
};

TEST_F(SweepTest, EveryWindowOfTheMenuHasItsRowInTheFrameTable) {
    QSet<QString> windows;
    for (const MainMenu& m : MainMenuLayout())
        for (const MainMenuItem& it : m.items)
            if (!it.modal && !it.window.isEmpty()) windows.insert(it.window);
    QSet<QString> listed;
    for (const WindowFrameRow& r : WindowFrames()) {
        EXPECT_FALSE(listed.contains(r.window)) << "listed twice: " << r.window.toStdString();
        EXPECT_TRUE(windows.contains(r.window)) << "no menu item opens " << r.window.toStdString();
        listed.insert(r.window);
    }
    for (const QString& c : windows) EXPECT_TRUE(listed.contains(c)) << "no frame for " << c.toStdString();
}

TEST_F(SweepTest, AtTheSmallestMainWindow) {
    sweep(QSize(1066, 666));
    EXPECT_TRUE(m_problems.isEmpty()) << m_problems.join(u'\n').toStdString();
}

TEST_F(SweepTest, AtAnOfficeLaptopScreen) {
    sweep(QSize(1366, 768));
    EXPECT_TRUE(m_problems.isEmpty()) << m_problems.join(u'\n').toStdString();
}

}  // namespace
