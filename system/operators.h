#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Operators (table userk): the rules of the operator window, without widgets.
namespace Operators {

struct Operator {
    qint64 iid = 0;     // 0 for a new operator
    QString dm;         // operator code
    QString loginuser;  // name
    QString userid;     // three-character ID used in document numbers
    QString grant1;     // fleet, or "管理所有车队"
    QString qxsm;       // modify right "有" / "无"
};

QList<Operator> list();               // every operator, by iid
int count();
QStringList fleets();                 // sscd of cl_sscdb, by iid

// The checks of 保存 before the password is asked, in their order; an empty text when the
// row may be saved, else the message. `focus` names the field to focus ("dm", "loginuser",
// "userid") where the message has one.
QString checkSave(const Operator& op, QString* focus = nullptr);

// Writes the operator. A new operator gets the password `password` (its hash); an existing
// one keeps its password unless `password` is not empty, and a changed code takes the
// operator's rights rows along (one transaction). Throws DbError (a unique-key violation
// when the code or ID is taken).
void save(const Operator& op, const QString& password);

// Deletes the operator and its rights rows in one transaction.
void remove(const Operator& op);

void setFleet(const QString& dm, const QString& fleet);
void setModifyRight(const QString& dm, const QString& right);

// True (and the new password stored) when `oldPassword` is the operator's password.
bool changePassword(const QString& dm, const QString& oldPassword, const QString& newPassword);

// True when `password` is the stored password of the operator `dm`.
bool passwordMatches(const QString& dm, const QString& password);

}  // namespace Operators
