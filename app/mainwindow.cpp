#include "app/mainwindow.h"

#include "core/apppaths.h"
#include "core/childwindows.h"
#include "core/database.h"
#include "core/prompt.h"
#include "core/settings.h"

#include <QApplication>
#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>

namespace {
std::function<void(TFormmain*)> g_loginHandler;
}

void TFormmain::setLoginHandler(std::function<void(TFormmain*)> handler) { g_loginHandler = std::move(handler); }

TFormmain::TFormmain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TFormmain"));
    setWindowTitle(kAppTitle);
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_area);
    ChildWindows::setArea(m_area);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    m_loginTimer = new QTimer(this);
    m_loginTimer->setObjectName(QStringLiteral("Timer1"));
    m_loginTimer->setSingleShot(true);
    m_loginTimer->setInterval(1000);
    connect(m_loginTimer, &QTimer::timeout, this, &TFormmain::onLoginTimer);
}

TFormmain::~TFormmain() {
    if (ChildWindows::area() == m_area) ChildWindows::setArea(nullptr);
}

void TFormmain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        firstShow();
    }
}

void TFormmain::firstShow() {
    QString error;
    if (!Database::openLocal(&error)) Prompt::error(QStringLiteral("本地临时数据库连结不对！"));
    m_loginTimer->start();
}

void TFormmain::onLoginTimer() {
    if (g_loginHandler) {
        g_loginHandler(this);
        return;
    }
    QString error;
    if (!Database::openMain(Settings().str_server, &error)) {
        Prompt::error(QStringLiteral("SQL数据库连接不对！"));
        close();
    }
}
