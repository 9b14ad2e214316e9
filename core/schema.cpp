/*
 * Keeps an ordered registry of schema modules and brings a database up to date from it.
 * addModule() fixes the order; migrate() walks it, skips the ids recorded in schema_migrations and
 * runs the rest in one transaction; openMigrated() hooks that into the opening of a connection.
 * The listing functions walk the same registry without touching a database, so their results
 * follow its order, not that of the ids passed in. The registry has no lock of its own.
 */
#include "core/schema.h"

#include "core/db/database.h"
#include "core/db/dialect.h"
#include "core/query.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {
// Built on first use, so a module can be added even while other static objects are still being
// initialized.
std::vector<SchemaModule>& modules() {
    static std::vector<SchemaModule> m;
    return m;
}
// The place of each module, beside it.
std::vector<int>& places() {
    // Entry i is the place of modules()[i]; the two lists must grow and be cleared together.
    static std::vector<int> p;
    return p;
}
// A statement of a migration as it runs on a database of that kind: the portable DDL
// written for it, any other statement as it stands.
QString forKind(const QString& statement, DbKind kind) {
    // Six characters cover "create" and "alter" with the space after it. Leading blanks and letter
    // case do not matter.
    const QString head = statement.trimmed().left(6).toLower();
    return head == QStringLiteral("create") || head == QStringLiteral("alter ") ? Dialect::ddl(statement, kind) : statement;
}
}  // namespace

namespace Schema {

void addModule(const SchemaModule& module, int place) {
    for (auto& m : modules())
        if (m.name == module.name) { m = module; return; }
    // upper_bound lands behind equal places: with 10, 20, 20, 30 a new 20 goes in at index 3. The
    // index is taken before either list changes.
    const auto at = std::upper_bound(places().begin(), places().end(), place);
    modules().insert(modules().begin() + (at - places().begin()), module);
    places().insert(at, place);
}

// The largest int sorts behind the other places, and modules added this way keep the order of
// their calls.
void addModule(const SchemaModule& module) { addModule(module, std::numeric_limits<int>::max()); }

void clearModules() {
    modules().clear();
    places().clear();
}

void migrate(const QString& connection, DbTarget target, const SeedValues& values) {
    const DbKind kind = Database::kind(connection);
    // Several workstations may open a new or upgraded database at once: one of them applies
    // what is missing while the others wait for it, then find it applied.
    Transaction all(connection);
    // The lock must come before the ids are read; otherwise two workstations could both find the
    // same migration missing and both apply it.
    Database::holdLock(connection, QStringLiteral("schema_migrations"));
    Query q(connection);
    q.sql(Dialect::ddl(QStringLiteral("create table if not exists schema_migrations ("
                                      "id text(120) primary key, applied datetime)"),
                       kind))
        .exec();
    // The table has just been created if it was missing, so on a new database this gives an empty
    // list instead of an error.
    q.sql(QStringLiteral("select id from schema_migrations")).open();
    QStringList done;
    for (q.first(); !q.eof(); q.next()) done << q.str(QStringLiteral("id"));

    for (const auto& module : modules()) {
        if (module.target != target) continue;
        for (const Migration& m : module.migrations()) {
            if (done.contains(m.id)) continue;
            Query s(connection);
            for (const QString& st : m.statements) s.sql(forKind(st, kind)).exec();
            // Runs after the statements, so the tables they create are there to fill. An empty
            // Seed must be skipped, since calling an empty std::function throws.
            if (m.seed) m.seed(connection, values);
            s.sql(QStringLiteral("insert into schema_migrations (id, applied) values (:id, :t)"))
                .bind(QStringLiteral("id"), m.id)
                .bind(QStringLiteral("t"), QDateTime::currentDateTime())
                .exec();
            // An id that turns up again later in this run is then skipped instead of breaking the
            // primary key.
            done << m.id;
        }
    }
    all.commit();
}

bool openMigrated(const QString& name, const ConnParams& params, QString* error, const SeedValues& values) {
    const DbTarget target = name == kLocalDb ? DbTarget::Local : DbTarget::Main;
    // The lambda holds copies of target and values because it can run again on a reopening, long
    // after this call has returned.
    return Database::open(name, params, error, [target, values](const QString& connection) { migrate(connection, target, values); });
}

QStringList migrationIds(DbTarget target) {
    QStringList ids;
    for (const auto& module : modules())
        if (module.target == target)
            for (const Migration& m : module.migrations()) ids << m.id;
    return ids;
}

// applied only selects; the order is that of the registry. Inserts, updates and Seed code are left
// out, and so is schema_migrations, which migrate() creates itself.
QStringList shapeStatements(DbTarget target, const QStringList& applied, DbKind kind) {
    QStringList out;
    for (const auto& module : modules()) {
        if (module.target != target) continue;
        for (const Migration& m : module.migrations()) {
            if (!applied.contains(m.id)) continue;
            for (const QString& st : m.statements) {
                const QString head = st.trimmed().left(6).toLower();
                // "drop" has four letters, so the six-character head also holds the start of the
                // next word; hence startsWith instead of a comparison.
                if (head == QStringLiteral("create") || head == QStringLiteral("alter ") || head.startsWith(QStringLiteral("drop ")))
                    out << forKind(st, kind);
            }
        }
    }
    return out;
}

QStringList tablesAfter(DbTarget target, const QStringList& applied) {
    // The optional group takes in "if not exists", so that the name is captured and not the word
    // "if".
    static const QRegularExpression create(QStringLiteral("^\\s*create\\s+table\\s+(?:if\\s+not\\s+exists\\s+)?(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression drop(QStringLiteral("^\\s*drop\\s+table\\s+(?:if\\s+exists\\s+)?(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (const auto& module : modules()) {
        if (module.target != target) continue;
        for (const Migration& m : module.migrations()) {
            if (!applied.contains(m.id)) continue;
            for (const QString& st : m.statements) {
                if (const auto c = create.match(st); c.hasMatch()) {
                    const QString t = c.captured(1).toLower();
                    // Names are kept in lower case and once each: creating UserK and Temp1 and
                    // then dropping TEMP1 leaves just userk. A table created again after a drop
                    // goes to the end.
                    if (!tables.contains(t)) tables << t;
                } else if (const auto d = drop.match(st); d.hasMatch()) {
                    tables.removeAll(d.captured(1).toLower());
                }
            }
        }
    }
    return tables;
}

}  // namespace Schema
