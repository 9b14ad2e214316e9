#include "masterdata/archiverules.h"

#include "core/database.h"
#include "core/pinyin.h"
#include "core/query.h"

namespace Archive {

Pictures::PictureTable VehiclePictures() {
    return {QStringLiteral("cl_cltpb"), QStringLiteral("cphm"), QStringLiteral("cltp"), QStringLiteral("tpmc")};
}

Pictures::PictureTable DriverPictures() {
    return {QStringLiteral("cl_jsytpb"), QStringLiteral("jsyzh"), QStringLiteral("jsytp"), QStringLiteral("tpmc")};
}

namespace {

// TEMPORARY until the shared due-row writer lands.
void writeLicenceDue(const Master::Texts& t, const QString& oldLicence) {
    const QString licence = Master::TextOf(t, QStringLiteral("Jsyzh"));
    const QVariant due = Master::BindValue({QStringLiteral("Nsdq"), Master::Kind::DateTime}, Master::TextOf(t, QStringLiteral("Nsdq")));
    Query q;
    if (!oldLicence.isEmpty())
        q.sql(QStringLiteral("delete from cl_jzdqb where Jsybh= :n")).bind(QStringLiteral("n"), oldLicence).exec();
    q.sql(QStringLiteral("insert into cl_jzdqb(riid,Jsybh,Pyzjh,Jsyxm,Nsrq,cxNsrq,Sjhm,Sfcl,sscd)"
                         " values(:riid,:Jsybh,:Pyzjh,:Jsyxm,:Nsrq,:cxNsrq,:Sjhm,:Sfcl,:sscd)"))
        .bind(QStringLiteral("riid"), 0)
        .bind(QStringLiteral("Jsybh"), licence)
        .bind(QStringLiteral("Pyzjh"), PinyinInitials(Master::TextOf(t, QStringLiteral("Ygxm"))))
        .bind(QStringLiteral("Jsyxm"), Master::TextOf(t, QStringLiteral("Ygxm")))
        .bind(QStringLiteral("Nsrq"), due)
        .bind(QStringLiteral("cxNsrq"), due)
        .bind(QStringLiteral("Sjhm"), Master::TextOf(t, QStringLiteral("Sjhm")))
        .bind(QStringLiteral("Sfcl"), QStringLiteral("否"))
        .bind(QStringLiteral("sscd"), Master::TextOf(t, QStringLiteral("sscd")))
        .exec();
}

void deleteLicenceDue(const QString& licence) {
    Query().sql(QStringLiteral("delete from cl_jzdqb where Jsybh= :n")).bind(QStringLiteral("n"), licence).exec();
}

}  // namespace

void WriteDriverWith(const Master::Texts& t, const QString& oldLicence, const std::optional<QByteArray>& picture) {
    const QString licence = Master::TextOf(t, QStringLiteral("Jsyzh"));
    if (!oldLicence.isEmpty() && oldLicence != licence) Pictures::Rekey(DriverPictures(), oldLicence, licence);
    if (picture) {
        Pictures::DeleteAll(DriverPictures(), licence);
        Pictures::Append(DriverPictures(), licence, QString(), *picture, {{QStringLiteral("jsyxm"), QString()}});
    }
    writeLicenceDue(t, oldLicence);
}

void DeleteDriver(qint64 iid) {
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("select Jsyzh from cl_jsyb where iid= :iid ")).bind(QStringLiteral("iid"), iid).open();
    if (q.isEmpty()) return;
    const QString licence = q.str(QStringLiteral("Jsyzh"));
    Master::DeleteRow(QStringLiteral("cl_jsyb"), iid);
    Pictures::DeleteAll(DriverPictures(), licence);
    deleteLicenceDue(licence);
    tx.commit();
}

}  // namespace Archive
