#pragma once
#include "masterdata/archiverules.h"
#include "masterdata/masterrules.h"

#include <QDateTime>

#include <optional>

// Closes the leave records whose end lies before now (wjbz "否" -> "是") and frees their
// vehicles (FreeVehicleAfterLeave), in one transaction (at login, and when the status board
// or the leave list opens). With a range, only the leave registered (drq) from
// `registeredFrom` and before `registeredBefore`.
void CloseFinishedLeave(const QDateTime& registeredFrom = {}, const QDateTime& registeredBefore = {});

// A vehicle on open leave keeps its state ("其它") at the start of a session; leave that has
// ended is closed out afterwards by CloseFinishedLeave, which frees its vehicle.
Archive::VehicleHold OpenLeaveHold();

// A vehicle held by leave ("其它") becomes "可用" again once no open leave holds it; a
// vehicle in any other state (on a trip, in repair) keeps it.
void FreeVehicleAfterLeave(const QString& plate);

// Rules of the drivers' sick and personal leave (cl_bsjb). A leave holds its vehicle
// ("其它") while it is open; the vehicle is freed (FreeVehicleAfterLeave) when
// the leave is deleted, closed out or moved to another vehicle. Each save or delete runs in
// one transaction with the vehicle's state.
namespace Leave {

using Master::Refusal;
using Master::Texts;

inline const QString kHeld = QStringLiteral("其它");

// The row the dialogs write (Jsrxm, Cphm, Sjmc, Kssj, Jssj, bz); its checks in order.
const Master::RecordSpec& Record();

// Start and end are the date of the field with the time of its time picker.
QString WithTime(const QString& dateText, const QTime& time);

// Checks the texts: the fields in order, then start and end as dates, the end not before
// the start.
std::optional<Refusal> CheckLeave(const Texts& texts);

// A new leave (registered today by the operator, in the vehicle's fleet); its vehicle
// becomes "其它". *newIid receives the row.
std::optional<Refusal> Add(const Texts& texts, qint64* newIid = nullptr);
// The edit of leave `iid`, registered again today; a changed plate frees the old vehicle
// and holds the new one while the leave is open.
std::optional<Refusal> Edit(const Texts& texts, qint64 iid);
// Deletes the leave; an open leave frees its vehicle.
void Delete(qint64 iid);

// Whether the vehicle may be put on leave from the status board (its state is "可用").
bool VehicleAvailable(const QString& plate);
inline const QString kNotAvailable = QStringLiteral("目前此车状态不能进行病事假登记！");

// The leave statistics' marking: the open leave registered between the two dates (texts
// read as dates; InputError when one does not read) whose end has passed is closed out.
void MarkFinished(const QString& fromText, const QString& toText);

}  // namespace Leave
