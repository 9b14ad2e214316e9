#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class Query;

// What an operator may do: menu rights (rows of yhqxb), the modify right (userk.qxsm) and
// the fleet scope (userk.grant1). The rights catalogue (fcd, scd) names the main window's
// menus and items.

inline const QString kAllFleets = QStringLiteral("管理所有车队");
inline const QString kAdminCode = QStringLiteral("admin");

// The logged-in operator is the administrator (code "admin" in any case).
bool IsAdministrator();

// Modify right: the operator's right is not exactly "无" ("有" or empty allow).
bool HasModifyRight();

// The fleet scope itself is applied by Search::AppendFleetScope (core/search.h).

namespace Rights {

struct Function {
    qint64 iid = 0;
    QString group;    // ownerename of the group (fcd/scd), or of the right
    QString name;     // component name (funcename, or ownerename of a group)
    QString caption;  // funccname / ownercname
};

QList<Function> groups();                              // fcd, by iid
QList<Function> subFunctions(const QString& group);    // scd rows of a group, by iid
QList<Function> rightsOf(const QString& userCode);     // yhqxb rows, by iid
QStringList grantedNames(const QString& userCode);

// Grants one function: the operator's row for it is replaced.
void grant(const QString& userCode, const QString& name, const QString& caption);
// Grants a group and every sub-function of it (one transaction).
void grantGroup(const QString& userCode, const Function& group);
// Grants a group and one of its sub-functions (one transaction).
void grantSubFunction(const QString& userCode, const Function& group, const Function& sub);
// Replaces every right of the operator with every group and sub-function (one transaction).
void grantAll(const QString& userCode);
void revoke(qint64 rightIid);
void revokeAll(const QString& userCode);

// Adds to the rights catalogue (fcd, scd) the governed menus and items of the main menu
// (core/mainmenu.h) it lacks, and grants each added one to the administrator, as a new
// database holds them; other operators get them through the rights window. One transaction,
// serialised over the workstations that start at once. Returns the number of catalogue rows
// added. Run at the start of every session, so a database made by an earlier version gets
// the items added since.
int syncCatalogue();

// Ensures that "admin" holds 系统维护, 操作员管理 and 操作授权管理; returns the number of rows
// added.
int repairAdministratorRights();

}  // namespace Rights
