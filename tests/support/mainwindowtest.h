#pragma once
#include "app/mainwindow.h"
#include "core/ui/childwindows.h"
#include "core/login.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>

// A fresh main window over the test database, without the login dialog unless a test
// asks for it; child windows are closed and freed afterwards.
class MainWindowTestBase : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        TFormmain::setLoginHandler([](TFormmain*) {});
        w = std::make_unique<TFormmain>();
    }
    void TearDown() override {
        ChildWindows::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.reset();
        TFormmain::setLoginHandler({});
        Login::setConnectionParams({});
        DbTest::TearDown();
    }

    std::unique_ptr<TFormmain> w;
};
