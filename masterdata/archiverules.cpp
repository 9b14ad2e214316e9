/*
 * Keeps what hangs on driver and vehicle records in step with them: pictures and licence due rows
 * for drivers, state and odometer for vehicles. Driver data is tied together by the licence
 * number, so a changed number has to be carried through each table. Vehicle updates are limited by
 * conditions that other modules supply as holds.
 */
#include "masterdata/archiverules.h"

#include "core/db/database.h"
#include "core/duerows.h"
#include "core/pinyin.h"
#include "core/query.h"
#include "masterdata/masterdata_rules_module.h"

namespace Archive {

Pictures::PictureTable VehiclePictures() {
    return {QStringLiteral("cl_cltpb"), QStringLiteral("cphm"), QStringLiteral("cltp"), QStringLiteral("tpmc")};
}

Pictures::PictureTable DriverPictures() {
    return {QStringLiteral("cl_jsytpb"), QStringLiteral("jsyzh"), QStringLiteral("jsytp"), QStringLiteral("tpmc")};
}

namespace {

// The due row of a driver: keyed by his licence number, due on his annual review.
DueRows::Row licenceRow(const Master::Texts& t, const QString& key) {
    // The key is a parameter and not read from the texts, because a changed licence must first be
    // looked up under its old number.
    const QString name = Master::TextOf(t, QStringLiteral("Ygxm"));
    const QVariant due = Master::BindValue({QStringLiteral("Nsdq"), Master::Kind::DateTime}, Master::TextOf(t, QStringLiteral("Nsdq")));
    return {key,
            due.toDate(),
            {{QStringLiteral("riid"), 0},
             {QStringLiteral("Pyzjh"), PinyinInitials(name)},
             {QStringLiteral("Jsyxm"), name},
             {QStringLiteral("Sjhm"), Master::TextOf(t, QStringLiteral("Sjhm"))},
             {QStringLiteral("sscd"), Master::TextOf(t, QStringLiteral("sscd"))}}};
}

}  // namespace

void WriteDriverWith(const Master::Texts& t, const QString& oldLicence, const std::optional<QByteArray>& picture) {
    const QString licence = Master::TextOf(t, QStringLiteral("Jsyzh"));
    // Moving the pictures comes before replacing them: the old ones are then under the new number
    // and DeleteAll catches them. Without a new picture they simply follow the driver.
    if (!oldLicence.isEmpty() && oldLicence != licence) Pictures::Rekey(DriverPictures(), oldLicence, licence);
    if (picture) {
        Pictures::DeleteAll(DriverPictures(), licence);
        Pictures::Append(DriverPictures(), licence, QString(), *picture, {{QStringLiteral("jsyxm"), QString()}});
    }
    const DueRows::Table& due = DueRows::drivingLicence();
    if (oldLicence.isEmpty()) {
        DueRows::insert(due, licenceRow(t, licence));
        return;
    }
    // The row is found by the number it had and follows a changed one.
    DueRows::Row row = licenceRow(t, oldLicence);
    // Going from A1 to B2, the row is searched with key A1 and its key column is set to B2. If no
    // row was rewritten, one is inserted under B2.
    row.columns.append({due.keyColumn, licence});
    if (DueRows::rewrite(due, row) == 0) DueRows::insert(due, licenceRow(t, licence));
}

void DeleteDriver(qint64 iid) {
    Transaction tx;
    Query q;
    q.sql(QStringLiteral("select Jsyzh from cl_jsyb where iid= :iid ")).bind(QStringLiteral("iid"), iid).open();
    if (q.isEmpty()) return;
    // Read before the row is deleted, as it is the key to the pictures and the due row.
    const QString licence = q.str(QStringLiteral("Jsyzh"));
    Master::DeleteRow(QStringLiteral("cl_jsyb"), iid);
    Pictures::DeleteAll(DriverPictures(), licence);
    DueRows::remove(DueRows::drivingLicence(), licence);
    tx.commit();
}

void MakeAllVehiclesAvailable(const QList<VehicleHold>& holds) {
    Query q;
    q.sql(QStringLiteral("update cl_cldab set dqzt= :dqzt ")).bind(QStringLiteral("dqzt"), QStringLiteral("可用"));
    bool first = true;
    for (const VehicleHold& hold : holds) {
        // Holds A and B give "where not (A) and not (B)"; with no holds every vehicle is updated.
        // All values are bound to one statement, so their names must differ between holds.
        q.add(QStringLiteral("%1 not (%2) ").arg(first ? QStringLiteral(" where") : QStringLiteral(" and"), hold.condition));
        for (const auto& [name, value] : hold.values) q.bind(name, value);
        first = false;
    }
    q.exec();
}

namespace {
VehicleHold& fuelRecordsHold() {
    // Created on first use, so it can be set at any time during start-up. Until then its condition
    // is empty and restricts nothing.
    static VehicleHold hold;
    return hold;
}
}  // namespace

void SetFuelRecordsHold(VehicleHold hold) { fuelRecordsHold() = std::move(hold); }

void CarryInitialOdometer(qint64 iid, double initial) {
    const VehicleHold& hold = fuelRecordsHold();
    Query q;
    q.sql(QStringLiteral("update cl_cldab set sclc= :sclc where iid= :iid "))
        .bind(QStringLiteral("sclc"), initial)
        .bind(QStringLiteral("iid"), iid);
    // A vehicle matching the hold keeps its odometer; the update then touches no row and nothing
    // is reported.
    if (!hold.condition.isEmpty()) {
        q.add(QStringLiteral(" and not (%1) ").arg(hold.condition));
        for (const auto& [name, value] : hold.values) q.bind(name, value);
    }
    q.exec();
}

}  // namespace Archive
