#pragma once
#include "core/pictures.h"
#include "masterdata/masterrules.h"

#include <optional>

// Rules of the vehicle archive and the drivers beyond their rows: pictures and the
// driving-licence due row. Widget-free.
namespace Archive {

Pictures::PictureTable VehiclePictures();   // cl_cltpb by cphm
Pictures::PictureTable DriverPictures();    // cl_jsytpb by jsyzh

// Runs inside a driver's save, after his row was written: a chosen picture replaces his
// pictures; his licence due row (cl_jzdqb) is written for a new driver and rewritten for
// an edit (unhandled again when the due date changed). `oldLicence` is the number the row
// had before an edit, empty for a new driver; his pictures and due row follow a changed
// number.
void WriteDriverWith(const Master::Texts& t, const QString& oldLicence, const std::optional<QByteArray>& picture);

// Deletes the driver (by iid) with his pictures and his due row, in one transaction.
void DeleteDriver(qint64 iid);

// What keeps a vehicle's state at the start of a session: a condition over the archive row
// (cl_cldab) and the values it binds, given by the subsystem whose rows hold the vehicle.
struct VehicleHold {
    QString condition;   // e.g. "exists (select ... where x.cphm= cl_cldab.cphm ...)"
    QList<QPair<QString, QVariant>> values;
};

// Every vehicle's state back to "可用" (at the start of a session), except a vehicle one
// of `holds` keeps (out on an open dispatch, on open leave).
void MakeAllVehiclesAvailable(const QList<VehicleHold>& holds = {});

// A vehicle's last-fill odometer (sclc) starts at its 初始里程: an edit that corrects the
// 初始里程 carries it into sclc while the vehicle has no fuel record, so the first fill counts
// its distance from the corrected figure. The subsystem that keeps the fuel records
// registers what a vehicle with one looks like; unset, every vehicle has none.
void SetFuelRecordsHold(VehicleHold hold);
// Inside the edit's transaction of the vehicle row `iid`.
void CarryInitialOdometer(qint64 iid, double initial);

}  // namespace Archive
