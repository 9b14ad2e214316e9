/*
 * Gives each test its own program folder, settings and main database, and removes them afterwards.
 * SetUp points the paths at a temporary folder before the settings and databases are opened from
 * them, and TearDown undoes this in the reverse direction. MainDatabaseDown swaps the main
 * connection for a failing one during its lifetime and relies on the same parameters to open it
 * again.
 */
#include "support/testenv.h"
#include "support/testdb.h"

#include "core/appconnections.h"
#include "core/apppaths.h"
#include "core/schema.h"
#include "core/ui/childwindows.h"
#include "core/ui/prompt.h"
#include "core/rights.h"
#include "core/session.h"

#include <QCoreApplication>
#include <atomic>

namespace {

// Reports a failure without ending the calling function, so TearDown still runs its remaining
// steps when a drop fails.
void adminExec(const QString& sql) {
    const QString error = TestPgAdminExec(sql);
    if (!error.isEmpty()) ADD_FAILURE() << error.toStdString();
}

}  // namespace

bool TestOnPostgres() { return qEnvironmentVariable("JYCLGL_TEST_DB") == QStringLiteral("postgres"); }

void DbTest::SetUp() {
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    AppPaths::setProgramFolder(m_dir->path());
    AppPaths::setShippedFolder({});
    AppPaths::setProgramName(QStringLiteral("jyclgl"));
    m_settings = std::make_unique<TGlobal>(AppPaths::settingsFile());
    Prompt::setScripted(true);
    Prompt::reset();
    ClearSessionValues();

    if (TestOnPostgres()) {
        static std::atomic<int> counter{0};
        // The process id keeps test programs running side by side apart, the counter the tests
        // within one: process 4711 uses t_4711_0, then t_4711_1.
        m_schema = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
        adminExec(QStringLiteral("drop schema if exists %1 cascade").arg(m_schema));
        adminExec(QStringLiteral("create schema %1").arg(m_schema));
        m_main = TestPgParams();
        m_main.schema = m_schema;
        m_settings->str_dbkind = QStringLiteral("postgres");
    } else {
        m_main.kind = DbKind::Sqlite;
        m_main.sqliteFile = AppPaths::filePath(QStringLiteral("dat/jyclgl.db"));
    }
    QString error;
    ASSERT_TRUE(Schema::openMigrated(kMainDb, m_main, &error)) << error.toStdString();
    ASSERT_TRUE(Database::openLocal(&error)) << error.toStdString();
}

void DbTest::TearDown() {
    ChildWindows::closeAll();
    // Deferred deletes normally wait for the event loop, so they are flushed here, while the
    // windows can still reach open connections.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Database::close(kMainDb);
    Database::close(kLocalDb);
    if (!m_schema.isEmpty()) adminExec(QStringLiteral("drop schema if exists %1 cascade").arg(m_schema));
    ClearSessionValues();
    m_settings.reset();
    m_dir.reset();
}

void DbTest::signInClerk(bool modifyRight) {
    SessionUserCode = QStringLiteral("op1");
    SessionUserName = QStringLiteral("王会计");
    SessionFleet = kAllFleets;
    if (modifyRight) SessionModifyRight = QStringLiteral("有");
}

MainDatabaseDown::MainDatabaseDown(const ConnParams& params, TGlobal& settings)
    : m_params(params), m_settings(settings), m_kind(settings.str_dbkind) {
    ConnParams down = params;
    down.problem = QStringLiteral("数据库服务器没有应答。");
    Database::open(kMainDb, down);
    // A window that connects again from the settings finds no database either.
    settings.str_dbkind = QStringLiteral("down");
}

MainDatabaseDown::~MainDatabaseDown() {
    // The kind goes back first, so that code reading the settings during or after the reopening
    // sees the real database again.
    m_settings.str_dbkind = m_kind;
    QString error;
    if (!Schema::openMigrated(kMainDb, m_params, &error)) ADD_FAILURE() << error.toStdString();
}
