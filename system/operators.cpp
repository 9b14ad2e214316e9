/*
 * Reads, checks and writes the operators in userk and keeps their rights rows in yhqxb in step. A
 * caller runs checkSave first and then save, which inserts or updates depending on whether iid is
 * 0. Changes that touch both tables run in one transaction. Passwords go through Passwords::hash
 * and Passwords::verify and are not part of the Operator struct, so listing operators does not
 * hand them out.
 */
#include "system/operators.h"

#include "core/db/database.h"
#include "core/passwords.h"
#include "core/query.h"
#include "core/textlimits.h"

namespace Operators {

QList<Operator> list() {
    Query q;
    q.sql(QStringLiteral("select * from userk order by iid")).open();
    QList<Operator> out;
    for (q.first(); !q.eof(); q.next()) {
        Operator o;
        o.iid = q.integer(QStringLiteral("iid"));
        o.dm = q.str(QStringLiteral("dm"));
        o.loginuser = q.str(QStringLiteral("loginuser"));
        o.userid = q.str(QStringLiteral("userid"));
        o.grant1 = q.str(QStringLiteral("grant1"));
        o.qxsm = q.str(QStringLiteral("qxsm"));
        out << o;
    }
    return out;
}

int count() {
    Query q;
    // The alias gives the count a column name, so it can be read like a normal field.
    q.sql(QStringLiteral("select count(*) as expr1000 from userk")).open();
    return int(q.integer(QStringLiteral("expr1000")));
}

QStringList fleets() {
    Query q;
    q.sql(QStringLiteral("select * from cl_sscdb order by iid ")).open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) out << q.str(QStringLiteral("sscd"));
    return out;
}

// Stops at the first failing rule, with the database query last. focus is written on a failure
// only, and is set empty where the message belongs to no text field; on success it keeps the
// caller's value.
QString checkSave(const Operator& op, QString* focus) {
    auto fail = [&](const QString& field, const QString& text) {
        if (focus) *focus = field;
        return text;
    };
    if (op.grant1.isEmpty()) return fail({}, QStringLiteral("所属车队不能为空！"));
    if (op.qxsm.isEmpty()) return fail({}, QStringLiteral("是否有删除和修改权限不能为空！"));
    if (op.dm.isEmpty()) return fail(QStringLiteral("dm"), QStringLiteral("请输入用户代号!"));
    if (op.loginuser.isEmpty()) return fail(QStringLiteral("loginuser"), QStringLiteral("请输入用户姓名!"));
    if (op.userid.isEmpty()) return fail(QStringLiteral("userid"), QStringLiteral("请输入用户ID号!"));
    // The length must be exact: "12" and "0123" are refused, "012" goes on to the next check.
    if (op.userid.size() != 3) return fail(QStringLiteral("userid"), QStringLiteral("输入用户ID号长度应为3位!"));
    QString tooLongField;
    const QString tooLong = TooLongMessage(QStringLiteral("userk"), {{QStringLiteral("dm"), QStringLiteral("用户代号"), op.dm},
                                                                   {QStringLiteral("loginuser"), QStringLiteral("用户姓名"), op.loginuser}},
                                           &tooLongField);
    if (!tooLong.isEmpty()) return fail(tooLongField, tooLong);
    // The ID numbers documents: it stays unique for new and edited operators alike.
    Query q;
    // The row being edited must not count as its own duplicate: with iid 5 and ID 012, row 5 is
    // passed over but a row 8 with 012 refuses. A new operator has iid 0, so it is compared with
    // the stored rows. A code already in use is not looked for here; it surfaces in save as a
    // unique-key violation.
    q.sql(QStringLiteral("select * from userk where userid=:userid and iid<> :iid"))
        .bind(QStringLiteral("userid"), op.userid)
        .bind(QStringLiteral("iid"), op.iid)
        .open();
    if (!q.isEmpty()) return fail({}, QStringLiteral("用户ID不能重复！"));
    return {};
}

void save(const Operator& op, const QString& password) {
    Transaction tx;
    Query q;
    QString oldCode;
    if (op.iid != 0) {
        // The old code has to be read before the update overwrites it, since the rights rows can
        // be found by nothing else.
        q.sql(QStringLiteral("select dm from userk where iid= :iid")).bind(QStringLiteral("iid"), op.iid).open();
        oldCode = q.str(QStringLiteral("dm"));
    }
    if (op.iid == 0) {
        q.sql(QStringLiteral("insert into userk (dm, loginuser, pd, grant1, userid, yfjejx, qxsm) "
                             "values (:dm, :loginuser, :pd, :grant1, :userid, 0, :qxsm)"))
            .bind(QStringLiteral("pd"), password.isEmpty() ? QString("") : Passwords::hash(password));
    } else if (password.isEmpty()) {
        // This statement leaves pd out, so an edit with an empty password keeps the stored one.
        q.sql(QStringLiteral("update userk set dm= :dm, loginuser= :loginuser, grant1= :grant1, userid= :userid, "
                             "qxsm= :qxsm where iid= :iid"))
            .bind(QStringLiteral("iid"), op.iid);
    } else {
        q.sql(QStringLiteral("update userk set dm= :dm, loginuser= :loginuser, pd= :pd, grant1= :grant1, "
                             "userid= :userid, qxsm= :qxsm where iid= :iid"))
            .bind(QStringLiteral("pd"), Passwords::hash(password))
            .bind(QStringLiteral("iid"), op.iid);
    }
    // These five parameters occur in all three statements and are bound once here. The branches
    // above bind just what is special to them, pd and iid.
    q.bind(QStringLiteral("dm"), op.dm)
        .bind(QStringLiteral("loginuser"), op.loginuser)
        .bind(QStringLiteral("grant1"), op.grant1)
        .bind(QStringLiteral("userid"), op.userid)
        .bind(QStringLiteral("qxsm"), op.qxsm)
        .exec();
    // Rights rows name the operator by code: a new code takes them along.
    if (!oldCode.isEmpty() && oldCode != op.dm) {
        // In yhqxb the column loginuser holds the operator's code, while in userk the column of
        // that name holds the person's name. When code 01 becomes 02, rows marked 01 must follow,
        // or the operator would be left without them.
        q.sql(QStringLiteral("update yhqxb set loginuser= :dm where loginuser= :old"))
            .bind(QStringLiteral("dm"), op.dm)
            .bind(QStringLiteral("old"), oldCode)
            .exec();
    }
    tx.commit();
}

// The rights rows are found by code and the operator by iid, so op must carry the stored code and
// not text still being edited.
void remove(const Operator& op) {
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("delete from yhqxb where loginuser= :dm")).bind(QStringLiteral("dm"), op.dm).exec();
    q.sql(QStringLiteral("delete from userk where iid= :iid")).bind(QStringLiteral("iid"), op.iid).exec();
    tx.commit();
}

void setFleet(const QString& dm, const QString& fleet) {
    Query().sql(QStringLiteral("update userk set grant1= :t0 where dm= :dm ")).bind(QStringLiteral("t0"), fleet).bind(QStringLiteral("dm"), dm).exec();
}

void setModifyRight(const QString& dm, const QString& right) {
    Query().sql(QStringLiteral("update userk set qxsm= :t0 where dm= :dm ")).bind(QStringLiteral("t0"), right).bind(QStringLiteral("dm"), dm).exec();
}

bool passwordMatches(const QString& dm, const QString& password) {
    Query q;
    q.sql(QStringLiteral("select * from userk where dm= :sm")).bind(QStringLiteral("sm"), dm).open();
    // An unknown code gives false before pd is read.
    return !q.isEmpty() && Passwords::verify(password, q.str(QStringLiteral("pd")));
}

// An unknown code and a wrong old password both give false, and nothing is written in either case.
// The new password is taken as it comes; comparing it with its repetition is the dialog's work.
bool changePassword(const QString& dm, const QString& oldPassword, const QString& newPassword) {
    if (!passwordMatches(dm, oldPassword)) return false;
    Query()
        .sql(QStringLiteral("update userk set pd=:aaspd where dm=:qdsm"))
        .bind(QStringLiteral("aaspd"), Passwords::hash(newPassword))
        .bind(QStringLiteral("qdsm"), dm)
        .exec();
    return true;
}

}  // namespace Operators
