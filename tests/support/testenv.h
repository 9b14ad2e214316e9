#pragma once
#include "core/db/database.h"
#include "core/settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// The database the suite runs on: JYCLGL_TEST_DB=postgres selects the PostgreSQL server
// named by JYCLGL_TEST_PG_HOST/PORT/USER/DB; anything else the embedded SQLite file.
bool TestOnPostgres();

// A fresh program folder, settings file, main database (a new SQLite file, or a new
// schema on the PostgreSQL server) and local work database for every test. Message boxes
// and file dialogs are scripted (see Prompt).
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Parameters that open another connection to this test's main database.
    ConnParams mainParams() const { return m_main; }
    QString home() const { return m_dir->path(); }
    TGlobal& settings() { return *m_settings; }
    // The clerk most tests act as: "op1" (王会计) of every fleet, with or without the modify right.
    static void signInClerk(bool modifyRight = false);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TGlobal> m_settings;
    ConnParams m_main;
    QString m_schema;
};

// While it lives, the main database fails every statement as a stopped server does: the
// connection is gone and every reconnection is refused, on either database alike. Its end
// opens the test's main database again.
class MainDatabaseDown {
public:
    MainDatabaseDown(const ConnParams& params, TGlobal& settings);
    ~MainDatabaseDown();
    MainDatabaseDown(const MainDatabaseDown&) = delete;
    MainDatabaseDown& operator=(const MainDatabaseDown&) = delete;

private:
    ConnParams m_params;
    TGlobal& m_settings;
    QString m_kind;
};
