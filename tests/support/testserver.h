#pragma once
// The suite's throwaway PostgreSQL cluster, stopped and started through the script that
// JYCLGL_TEST_PG_CTL names (start|stop|restart). A fixture that stopped it calls
// startIfDown() in its TearDown, so the next test finds the server running.
#include <QByteArray>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

class TestServer {
public:
    static bool configured() { return !qEnvironmentVariableIsEmpty("JYCLGL_TEST_PG_CTL"); }
    void control(const char* what) {
        const int rc = QProcess::execute(qEnvironmentVariable("JYCLGL_TEST_PG_CTL"), {QString::fromLatin1(what)});
        ASSERT_EQ(rc, 0) << what;
        m_down = QByteArray(what) == "stop";
    }
    void startIfDown() {
        if (m_down) control("start");
    }

private:
    bool m_down = false;
};
