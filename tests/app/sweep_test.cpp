// Opens every window of the main window's menu and toolbar (the dialogs of the table below,
// of the menu and of every list's 新增, which must fit the screen) at two main-window sizes and checks what a clerk sees: the frame the window table
// gives, no control outside the window or cut off by its parent, no read-only field and no
// grid column that cuts a value of its column's length. Opened and queried while the
// database fails, every window says so: its counts say 查询失败 and no total shows a figure.
#include "app/mainwindow.h"
#include "core/ui/childwindows.h"
#include "core/ui/datagrid.h"
#include "core/ui/listwindows.h"
#include "core/ui/readstatus.h"
#include "core/login.h"
#include "core/mainmenu.h"
#include "core/ui/prompt.h"
#include "core/windowframes.h"
#include "support/drive.h"
#include "support/mainwindowtest.h"
#include "support/modal.h"
#include "transport/trips.h"

#include <QAbstractItemModel>
#include <functional>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// A field or grid column must show this many characters of its column in full; longer
// columns (names, remarks, addresses) show their text from its start.
constexpr int kWholeValue = 24;
// The screen of the clerk's office laptop, which every dialog must fit (its title bar and
// the task bar take some 60 pixels of its height, the window manager's borders a few pixels
// each side).
const QSize kScreen(1366, 768 - 60);
constexpr int kBorders = 8;

// Dialogs reached from a window by a button: the menu item of the window, the buttons
// clicked before (say the one that shows the tab of the button; a name inside a tab as
// "TabSheet4/btnAdd") and the button that opens the dialog.
struct DialogStep {
    const char* item;
    QStringList before;
    const char* button;
};
const DialogStep kDialogs[] = {
    {"N22", {}, "BitBtn1"},                              // 新增运输: the transport record editor
    {"N22", {"BitBtn23"}, "TabSheet3/btnAdd"},           // the per-trip fuel
    {"N22", {"BitBtn24"}, "TabSheet4/btnAdd"},           // ETC toll
    {"N22", {"BitBtn24"}, "TabSheet4/btnAdd2"},          // cash toll
    {"N22", {"BitBtn25"}, "TabSheet6/btnAdd"},           // tyre
    {"N22", {"BitBtn26"}, "TabSheet5/btnAdd"},           // other fees
    {"N22", {"BitBtn72"}, "TabSheet10/btnAdd"},          // repair
    {"N22", {"BitBtn73"}, "TabSheet11/btnAdd"},          // car wash
    {"N12", {}, "新增"},                                 // 欠款登记
    {"N12", {}, "BitBtn7"},                              // 还款管理 of the listed debt
};

QString describe(const QWidget* w) {
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

bool insideScrolledContent(const QWidget* w, const QWidget* top) {
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

// The room a line edit gives its text.
int textRoom(const QLineEdit* e) {
    const QFontMetrics fm = e->fontMetrics();
    const int frame = e->sizeHint().width() - fm.horizontalAdvance(QLatin1Char('x')) * 17;
    return e->width() - frame;
}

class SweepTest : public MainWindowTestBase {
protected:
    void SetUp() override {
        MainWindowTestBase::SetUp();
        Login::startSession(QStringLiteral("admin"));
        w->applyMenuRights();
        seed();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Every visible control lies within its parent; read-only fields and grid columns hold
    // their whole values. Problems are collected as texts naming the control.
    void checkContent(const QString& where, QWidget* top) {
        const QList<QWidget*> all = top->findChildren<QWidget*>();
        for (QWidget* c : all) {
            if (!c->isVisible() || c->isWindow() || insideScrolledContent(c, top)) continue;
            QWidget* parent = c->parentWidget();
            if (!parent->rect().contains(c->geometry()) && !qobject_cast<QAbstractScrollArea*>(parent) &&
                !qobject_cast<QTabBar*>(parent))
                m_problems << QStringLiteral("%1: %2 lies outside %3 (%4,%5 %6×%7 in %8×%9)")
                                  .arg(where, describe(c), describe(parent))
                                  .arg(c->x()).arg(c->y()).arg(c->width()).arg(c->height())
                                  .arg(parent->width()).arg(parent->height());
            if (auto* e = qobject_cast<QLineEdit*>(c); e && e->isReadOnly() && e->maxLength() <= kWholeValue) {
                const QString whole(e->maxLength(), QLatin1Char('0'));
                if (e->fontMetrics().horizontalAdvance(whole) > textRoom(e))
                    m_problems << QStringLiteral("%1: %2 cuts a value of %3 characters").arg(where, describe(e)).arg(e->maxLength());
            }
        }
        for (DataGrid* g : top->findChildren<DataGrid*>()) {
            if (!g->isVisible()) continue;
            QTableView* v = g->view();
            const QAbstractItemModel* m = v->model();
            const QFontMetrics fm = v->fontMetrics();
            for (int c = 0; c < m->columnCount(); ++c) {
                if (v->isColumnHidden(c)) continue;
                const int room = v->columnWidth(c) - 8;
                const QString title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                if (v->horizontalHeader()->fontMetrics().horizontalAdvance(title) > room)
                    m_problems << QStringLiteral("%1: %2 column %3 cuts its title").arg(where, describe(g), title);
                for (int r = 0; r < std::min(m->rowCount(), 50); ++r) {
                    const QString text = m->data(m->index(r, c), Qt::DisplayRole).toString();
                    if (text.size() <= kWholeValue && fm.horizontalAdvance(text) > room) {
                        m_problems << QStringLiteral("%1: %2 column %3 cuts “%4”").arg(where, describe(g), title, text);
                        break;
                    }
                }
            }
        }
    }

    // The content, once per tab of every page control in it.
    void checkEveryTab(const QString& where, QWidget* top) {
        checkContent(where, top);
        for (QTabWidget* tabs : top->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible()) continue;
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == was || !tabs->isTabVisible(i)) continue;
                tabs->setCurrentIndex(i);
                settle();
                checkContent(where + QStringLiteral(" [") + tabs->tabText(i) + u']', tabs->widget(i));
            }
            tabs->setCurrentIndex(was);
            settle();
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
        const QRect room = w->mdiArea()->viewport()->rect();
        // A maximised frame is as large as the area: a window that needs more overflows it.
        if (!room.contains(sub->geometry()) || !sub->rect().contains(child->geometry())) {
            // Name the innermost visible controls that want more room than the frame has.
            QStringList widest;
            for (QWidget* c : child->findChildren<QWidget*>()) {
                if (!c->isVisible() || insideScrolledContent(c, child)) continue;
                const QSize need = c->minimumSizeHint().expandedTo(c->minimumSize());
                if (need.width() <= room.width() && need.height() <= room.height()) continue;
                bool inner = true;
                for (QWidget* d : c->findChildren<QWidget*>()) {
                    const QSize n = d->minimumSizeHint().expandedTo(d->minimumSize());
                    if (d->isVisible() && (n.width() > room.width() || n.height() > room.height())) inner = false;
                }
                if (inner) widest << QStringLiteral("%1 %2×%3").arg(describe(c)).arg(need.width()).arg(need.height());
            }
            m_problems << QStringLiteral("%1: the window (%2×%3) does not fit the frame (%4×%5): %6")
                              .arg(where).arg(std::max(sub->width(), child->width()))
                              .arg(std::max(sub->height(), child->height())).arg(room.width()).arg(room.height())
                              .arg(widest.join(QStringLiteral(", ")));
        }
        checkEveryTab(where, child);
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
                checkAddDialogs(at + it.name + u' ' + it.caption, ChildWindows::find(it.window));
                ++opened;
            }
        }
        EXPECT_GT(opened, 40);
        // The dialogs the menu opens itself.
        for (const MainMenu& m : MainMenuLayout())
            for (const MainMenuItem& it : m.items)
                if (it.modal && w->isWired(it.name))
                    if (!checkDialogOpenedBy(at + it.name + u' ' + it.caption, [&] { w->menuItem(it.name)->trigger(); }))
                        m_problems << at + it.name + QStringLiteral(": no dialog");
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
        sweepDialogs(at);
    }

    // A button of the window by its name ("TabSheet4/btnAdd": inside that tab) or caption.
    static QPushButton* buttonOf(QWidget* window, const QString& path) {
        QWidget* inside = window;
        QString name = path;
        if (path.contains(u'/')) {
            inside = window->findChild<QWidget*>(path.section(u'/', 0, 0));
            name = path.section(u'/', 1);
        }
        if (!inside) return nullptr;
        if (auto* b = inside->findChild<QPushButton*>(name)) return b;
        for (QPushButton* b : inside->findChildren<QPushButton*>())
            if (b->text() == name) return b;
        return nullptr;
    }

    // Rows whose numbers and names fill their columns: a trip of today and a debt.
    static void seed() {
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString day = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
        drive::exec("insert into cl_cldab(Cphm,Sscd,Dqzt) values('浙A12345','一车队','可用')");
        Trips::SaveTrip({{"djh", QStringLiteral("YS") + day + QStringLiteral("00100009")}, {"cphm", QStringLiteral("浙A12345")},
                         {"jsy", QStringLiteral("张三|")}, {"hwmc", QStringLiteral("钢材")},
                         {"ksdm", QStringLiteral("杭州市萧山区经济技术开发区建设一路")}, {"jsdm", QStringLiteral("宁波")},
                         {"dw", QStringLiteral("吨")}, {"sl", "10"}, {"dj", "12.5"}, {"je", "125"}, {"tcbl", "30"},
                         {"jsygz", "37.5"}, {"fcrq", today}, {"fcsj", "08:30:00"}, {"drq", today},
                         {"czy", QStringLiteral("王经理")}, {"sscd", QStringLiteral("一车队")}, {"fpsl", "3"},
                         {"fpje", "3.75"}, {"yfxz", QStringLiteral("开票")}, {"jszt", QStringLiteral("未结算")},
                         {"khmc", QStringLiteral("宁波港务集团北仑第三集装箱码头有限公司")}, {"tell", "0574-1234"}},
                        {}, false);
        Query()
            .sql(QStringLiteral("insert into x_khqkmxb(zddh, khmc, zy, qkje, yhkje, whkje, djrq, yghrq, czy, sfzh) "
                                "values(:zddh, :khmc, :zy, 100, 0, 100, :djrq, :djrq, :czy, :sfzh)"))
            .bind("zddh", QStringLiteral("QK") + day + QStringLiteral("00100009"))
            .bind("khmc", QStringLiteral("宁波港务"))
            .bind("zy", QStringLiteral("运费"))
            .bind("djrq", QDateTime(QDate::currentDate(), QTime(8, 30)))
            .bind("czy", QStringLiteral("王经理"))
            .bind("sfzh", QStringLiteral("330102199001011234"))
            .exec();
    }

    // A dialog opens centred on the clerk's screen and must fit it, with the window
    // manager's borders.
    void checkDialogSize(const QString& where, const QDialog* dialog) {
        if (dialog->width() + kBorders > kScreen.width() || dialog->height() > kScreen.height())
            m_problems << QStringLiteral("%1: the dialog (%2×%3) is larger than the screen")
                              .arg(where).arg(dialog->width()).arg(dialog->height());
    }

    // Runs `open` and checks the size of every dialog it shows, closing each; whether one showed.
    bool checkDialogOpenedBy(const QString& where, const std::function<void()>& open) {
        bool shown = false;
        QSet<QDialog*> seen;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || seen.contains(d)) return;
            seen.insert(d);
            shown = true;
            settle();
            checkDialogSize(where + u' ' + d->windowTitle(), d);
            d->reject();
        });
        poll.start();
        open();
        settle();
        poll.stop();
        return shown;
    }

    // The dialog of 新增 of every list the window shows.
    void checkAddDialogs(const QString& where, QWidget* window) {
        if (!window) return;
        QList<MasterListWindow*> lists = window->findChildren<MasterListWindow*>();
        if (auto* list = qobject_cast<MasterListWindow*>(window)) lists.prepend(list);
        for (MasterListWindow* list : lists) {
            QPushButton* add = list->button(ListWindowSpec::Add);
            if (!add || !add->isVisible() || !add->isEnabled()) continue;
            checkDialogOpenedBy(where + u' ' + add->text(), [&] { add->click(); });
        }
    }

    void sweepDialogs(const QString& at) {
        for (const DialogStep& d : kDialogs) {
            const QString where = at + QString::fromLatin1(d.item) + u' ' + QString::fromUtf8(d.button);
            w->menuItem(QString::fromLatin1(d.item))->trigger();
            settle();
            QWidget* window = nullptr;
            for (const QString& c : ChildWindows::openClasses()) window = ChildWindows::find(c);
            ASSERT_TRUE(window) << where.toStdString();
            for (const QString& b : d.before) {
                QPushButton* button = buttonOf(window, b);
                ASSERT_TRUE(button) << where.toStdString() << " " << b.toStdString();
                button->click();
                settle();
            }
            QPushButton* opens = buttonOf(window, QString::fromUtf8(d.button));
            ASSERT_TRUE(opens) << where.toStdString();
            bool shown = false;
            WhenDialog([&](QDialog* dialog) {
                shown = true;
                settle();
                checkEveryTab(where + QStringLiteral(" ") + dialog->windowTitle(), dialog);
                checkDialogSize(where, dialog);
                const auto f = dialog->windowFlags();
                if (!(f & Qt::CustomizeWindowHint) || (f & Qt::WindowCloseButtonHint))
                    m_problems << where + QStringLiteral(": the dialog has caption buttons");
                dialog->reject();
            });
            opens->click();
            settle();
            if (!shown) m_problems << where + QStringLiteral(": no dialog (") + Prompt::texts().join(u' ') + u')';
            ChildWindows::closeAll();
            settle();
        }
    }

    // ---- reads the database failed

    // The buttons that run a read of the lists in `area`: the 查询 of every kit list, and the
    // buttons captioned as a query of the hand-built windows.
    static QList<QPushButton*> queryButtons(QWidget* area) {
        static const QSet<QString> captions = {QStringLiteral("查询"), QStringLiteral("查询运输"),
                                               QStringLiteral("查询统计"), QStringLiteral("统计")};
        QList<QPushButton*> out;
        QList<MasterListWindow*> lists = area->findChildren<MasterListWindow*>();
        if (auto* list = qobject_cast<MasterListWindow*>(area)) lists << list;
        for (MasterListWindow* list : lists)
            if (QPushButton* b = list->button(ListWindowSpec::Search)) out << b;
        for (QPushButton* b : area->findChildren<QPushButton*>())
            if (captions.contains(b->text()) && !out.contains(b)) out << b;
        return out;
    }

    // What `area` shows after a read that failed: every count 查询失败, every total blank,
    // no figure in a label and no sum under a grid.
    void checkFailedRead(const QString& where, QWidget* area) {
        static const QRegularExpression figure(QStringLiteral("^-?\\d[\\d,]*(\\.\\d+)?$"));
        for (QWidget* c : area->findChildren<QWidget*>()) {
            if (!c->isVisible()) continue;
            const QString role = c->property(ReadStatus::kPanelProperty).toString();
            const QString text = PanelText(c);
            if (role == QLatin1String("count") && text != ReadStatus::kFailed)
                m_problems << QStringLiteral("%1: the count %2 shows “%3”").arg(where, describe(c), text);
            else if (role == QLatin1String("total") && !text.isEmpty())
                m_problems << QStringLiteral("%1: the total %2 shows “%3”").arg(where, describe(c), text);
            else if (role.isEmpty() && qobject_cast<QLabel*>(c) && figure.match(text.trimmed()).hasMatch())
                m_problems << QStringLiteral("%1: %2 shows “%3”").arg(where, describe(c), text);
        }
        for (DataGrid* g : area->findChildren<DataGrid*>()) {
            if (!g->isVisible()) continue;
            for (int c = 0; c < g->columns().size(); ++c)
                if (!g->footerText(c).isEmpty())
                    m_problems << QStringLiteral("%1: %2 sums “%3” under %4")
                                      .arg(where, describe(g), g->footerText(c), g->columns().at(c).title);
        }
    }

    // Every page of the window (each tab of its page controls, else the window) queried by
    // its query buttons while the database fails, and what the window shows then (the
    // page and what lies outside the page controls).
    void queryEveryPage(const QString& where, QWidget* window) {
        const auto query = [&](const QString& at, QWidget* area) {
            for (QPushButton* b : queryButtons(area)) {
                if (!b->isVisible() || !b->isEnabled()) continue;
                checkDialogOpenedBy(at, [&] { b->click(); });
                settle();
            }
            checkFailedRead(at, window);
        };
        const QList<QTabWidget*> tabs = window->findChildren<QTabWidget*>();
        if (tabs.isEmpty()) query(where, window);
        for (QTabWidget* t : tabs) {
            if (!t->isVisible()) continue;
            for (int i = 0; i < t->count(); ++i) {
                if (!t->isTabVisible(i) || !t->isTabEnabled(i)) continue;
                t->setCurrentIndex(i);
                settle();
                query(where + QStringLiteral(" [") + t->tabText(i) + u']', t->widget(i));
            }
        }
    }

    // Every window of the menu opened and then queried while the database fails, and, where
    // its opening reads a list, opened while it fails.
    void sweepFailedReads() {
        w->resize(1366, 768);
        w->show();
        settle();
        for (const MainMenu& m : MainMenuLayout()) {
            for (const MainMenuItem& it : m.items) {
                if (it.modal || it.window.isEmpty() || !w->isWired(it.name)) continue;
                const QString where = it.name + u' ' + it.caption;
                w->menuItem(it.name)->trigger();
                settle();
                QWidget* window = ChildWindows::find(it.window);
                if (!window) continue;
                bool readsOnOpening = false;
                for (DataGrid* g : window->findChildren<DataGrid*>())
                    readsOnOpening = readsOnOpening || (g->isVisible() && g->query() && g->query()->isOpen());
                {
                    MainDatabaseDown down(mainParams(), settings());
                    queryEveryPage(where, window);
                }
                ChildWindows::closeAll();
                settle();
                if (!readsOnOpening) continue;
                {
                    MainDatabaseDown down(mainParams(), settings());
                    w->menuItem(it.name)->trigger();
                    settle();
                    if (QWidget* again = ChildWindows::find(it.window)) checkFailedRead(where + QStringLiteral(" opened"), again);
                }
                ChildWindows::closeAll();
                settle();
            }
        }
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

TEST_F(SweepTest, EveryCountAndTotalSaysSoWhenTheDatabaseFailsItsRead) {
    // An income and an expense of this month beside the trip: totals to lose.
    for (const auto& [number, kind] : {std::pair{"CW01", "应收款"}, std::pair{"CW02", "应付款"}})
        Query()
            .sql(QStringLiteral("insert into dd_hkb(zddh, khmc, zy, hkje, bz, djrq) values(:zddh, '宁波港务', '运费', 250, :bz, :djrq)"))
            .bind("zddh", QString::fromLatin1(number))
            .bind("bz", QString::fromUtf8(kind))
            .bind("djrq", QDateTime(QDate::currentDate(), QTime(9, 0)))
            .exec();
    sweepFailedReads();
    EXPECT_TRUE(m_problems.isEmpty()) << m_problems.join(u'\n').toStdString();
}

TEST_F(SweepTest, AtAnOfficeLaptopScreen) {
    sweep(QSize(1366, 768));
    EXPECT_TRUE(m_problems.isEmpty()) << m_problems.join(u'\n').toStdString();
}

}  // namespace
