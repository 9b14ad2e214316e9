/*
 * Saves, edits and deletes accident rows together with their photo rows, and reads a photo back as
 * bytes or through a file on disk. Both saves add the session's operator to the typed texts, write
 * the cl_sgb row by a record spec and then pass its iid to one photo helper. The photo has to come
 * second, because its riid is the accident's iid. A refusal or an exception leaves before the
 * commit, so row and photo change together.
 */
#include "records/accidents.h"

#include "core/apppaths.h"
#include "core/query.h"
#include "core/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Records {

using Master::Check;
using Master::Column;

namespace {

const QString kTable = QStringLiteral("cl_sgb");
const QString kOperator = QStringLiteral("czy");

Master::RecordSpec makeRecord(bool adding) {
    Master::RecordSpec r;
    r.table = kTable;
    const auto T = Master::Kind::Text;
    // czy is a column here although no dialog field carries it; withOperator supplies its text
    // before the write.
    r.columns = {{QStringLiteral("wjclh"), T}, {QStringLiteral("cphm"), T},  {QStringLiteral("jsrxm"), T},
                 {QStringLiteral("drq"), Master::Kind::DateTime},           {QStringLiteral("sfdd"), T},
                 {QStringLiteral("sgsm"), T},  {QStringLiteral("clqk"), T},  {QStringLiteral("cljg"), T},
                 {QStringLiteral("dsr"), T},   {QStringLiteral("xld"), T},   {QStringLiteral("zrrd"), T},
                 {QStringLiteral("bxpje"), Master::Kind::Number},           {QStringLiteral("bz"), T},
                 {kOperator, T}};
    // The focus stays where it is after each message.
    auto check = [](Check::Type type, const char* column, const char* message) {
        return Check{type, QString::fromLatin1(column), QString::fromUtf8(message), false};
    };
    r.checks = {check(Check::Required, "cphm", "车牌号不能为空！"), check(Check::Required, "jsrxm", "驾驶员不能为空！"),
                check(Check::Required, "drq", "事故日期不能为空！")};
    // Only the add spec demands bxpje. It stands before the format checks, so an empty amount gets
    // its own message first.
    if (adding) r.checks << check(Check::Required, "bxpje", "保险赔金额不能为空！");
    r.checks << check(Check::DateTime, "drq", "事故日期格式不对！")
             << check(Check::Number, "bxpje", "保险赔金额格式不对！");
    return r;
}

Texts withOperator(const Texts& texts) {
    Texts t = texts;
    t.insert(kOperator, SessionUserCode);
    return t;
}

// Replace is a delete followed by an insert, which leaves one photo row however many were there.
// Call it inside the caller's transaction, or a failed insert would lose the old photo.
void savePhoto(qint64 iid, const AccidentPhoto& photo) {
    if (photo.action == AccidentPhoto::Keep) return;
    Query q;
    q.sql(QStringLiteral("delete from cl_sgzpb where riid= :riid")).bind(QStringLiteral("riid"), iid).exec();
    if (photo.action == AccidentPhoto::Replace)
        q.sql(QStringLiteral("insert into cl_sgzpb(riid,piczp) values(:riid,:piczp)"))
            .bind(QStringLiteral("riid"), iid)
            .bind(QStringLiteral("piczp"), photo.jpeg)
            .exec();
}

}  // namespace

const Master::RecordSpec& AccidentRecord(bool adding) {
    static const Master::RecordSpec add = makeRecord(true);
    static const Master::RecordSpec edit = makeRecord(false);
    return adding ? add : edit;
}

std::optional<Refusal> AddAccident(const Texts& texts, const AccidentPhoto& photo, qint64* newIid) {
    Transaction tx;
    qint64 iid = 0;
    if (auto r = Master::InsertRecord(AccidentRecord(true), withOperator(texts), &iid)) return r;
    savePhoto(iid, photo);
    tx.commit();
    // Written only after the commit, so a refusal leaves the caller's variable untouched.
    if (newIid) *newIid = iid;
    return std::nullopt;
}

std::optional<Refusal> EditAccident(const Texts& texts, qint64 iid, const AccidentPhoto& photo) {
    if (auto r = Master::RunChecks(AccidentRecord(false).checks, texts)) return r;
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("select iid from cl_sgb where iid= :iid")).bind(QStringLiteral("iid"), iid).open();
    // Without this test a photo could be stored under the iid of an accident that another user has
    // deleted.
    if (q.isEmpty()) throw DbError(QStringLiteral("该记录已被删除，无法修改！"));
    if (auto r = Master::UpdateRecord(AccidentRecord(false), withOperator(texts), iid)) return r;
    savePhoto(iid, photo);
    tx.commit();
    return std::nullopt;
}

void DeleteAccident(qint64 iid) {
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("delete from cl_sgb where iid= :iid")).bind(QStringLiteral("iid"), iid).exec();
    q.sql(QStringLiteral("delete from cl_sgzpb where riid= :riid")).bind(QStringLiteral("riid"), iid).exec();
    tx.commit();
}

QByteArray AccidentPhotoBytes(qint64 iid) {
    Query q;
    // The order by iid makes the oldest row win if there are several.
    q.sql(QStringLiteral("select * from cl_sgzpb where riid= :riid order by iid")).bind(QStringLiteral("riid"), iid).open();
    return q.isEmpty() ? QByteArray() : q.value(QStringLiteral("piczp")).toByteArray();
}

QString AccidentPhotoFile() { return AppPaths::filePath(QStringLiteral("dat/clsg.jpg")); }

bool WriteAccidentPhotoFile(qint64 iid) {
    const QByteArray bytes = AccidentPhotoBytes(iid);
    QDir().mkpath(QFileInfo(AccidentPhotoFile()).absolutePath());
    QFile f(AccidentPhotoFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // QFile buffers its writes, so a full disk may show up only at the flush; both results count.
    return f.write(bytes) == bytes.size() && f.flush();
}

}  // namespace Records
