#pragma once
#include "masterdata/archiverules.h"
#include "masterdata/masterrules.h"

#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <optional>

// Dispatch and return of vehicles (cl_ccdjb) and what the vehicle status board reads.
// The dialogs hand their field texts by column name of cl_ccdjb; dates are the texts of the
// date fields (yyyy-MM-dd), the times those of their pickers.
namespace Dispatch {

using Master::Refusal;
using Master::Texts;

// Vehicle states (cl_cldab.dqzt).
inline const QString kAvailable = QStringLiteral("可用");
inline const QString kOut = QStringLiteral("出车");
inline const QString kInRepair = QStringLiteral("维修");
inline const QString kOther = QStringLiteral("其它");

inline const QString kNotAvailable = QStringLiteral("此车目前状态,不能出车！");
inline const QString kBadApplication = QStringLiteral("出车申请单号有问题，不能出车！");
inline const QString kNotOut = QStringLiteral("此车目前状态,不能回车,请您确认此车状态！");
inline const QString kReturnBelowStart = QStringLiteral("回车里程不能小于出车里程！");

// Application states (cl_ycsqb.dqzt).
inline const QString kApproved = QStringLiteral("已审批");
inline const QString kDispatched = QStringLiteral("已出车");

// ---------------------------------------------------------------- dispatch

// Texts of the dispatch dialog: cphm, sqdh, Ycbm, Ccsj (date), yclx, Ycrxm, Sxry, Jsrxm,
// Toaddr, Ccyy, Cclc, Yjhcsj (date), Ccbz, wldw.
struct Times {
    QTime start;      // 出车时间
    QTime expected;   // 预计回车时间
};

struct Saved {
    qint64 iid = 0;
    QString number;   // rsqdh
    QString fleet;    // the vehicle's fleet (for CurrentFleet)
};

// Saves a dispatch in one transaction: the application (when one is given and is not "0")
// goes from "已审批" to "已出车", the vehicle from "可用" to "出车", and the dispatch row is
// inserted with a new SQ number. An application or vehicle that another workstation took
// meanwhile is refused with its message and nothing is written.
std::optional<Refusal> Save(const Texts& texts, const Times& times, Saved* saved = nullptr,
                            const QString& connection = kMainDb);

// Fills the sheet buffer x_ccdyb (local database) with the fields as they stand; refuses
// an empty plate or date first.
std::optional<Refusal> FillSheet(const Texts& texts, const Times& times);

// The vehicle's odometer at its last return (sclcr) and at its last fuel fill (sclc);
// empty when the plate is not in the archive or the value was never written.
QString ReturnOdometer(const QString& plate);
QString FuelOdometer(const QString& plate);

// Whether the vehicle with this plate is in `state`.
bool VehicleIn(const QString& plate, const QString& state);

// ---------------------------------------------------------------- return

// The dispatch a return completes (the return context).
struct OpenTrip {
    QString number;             // rsqdh
    qint64 iid = 0;
    QString plate;
    QString driver;             // Jsrxm
    double startOdometer = 0;   // Cclc
    QDateTime start;            // Ccsj
};

// The vehicle's open dispatch (no return time yet, the latest of them); when every
// dispatch is returned, its latest dispatch (saved again); none without a dispatch.
std::optional<OpenTrip> TripToReturn(const QString& plate);

// A vehicle with an open dispatch (no return time yet) keeps its state at the start of a
// session, so its return can still be registered.
Archive::VehicleHold OpenDispatchHold();

// Days between dispatch and return, one decimal (halves to even).
double DaysOut(const QDateTime& start, const QDateTime& back);

// The items of a return booked in the expense ledger: column of cl_ccdjb and category.
struct LedgerItem {
    QString column;
    QString fylb;
    bool income = false;
};
const QList<LedgerItem>& LedgerItems();

// The thirteen number fields of a return, in field order (Hclc ... Qtfy).
struct ReturnNumber {
    QString column;
    QString label;
};
const QList<ReturnNumber>& ReturnNumbers();

// Saves the return of `trip` in one transaction: the dispatch row's return columns, the
// vehicle back to "可用" with its return odometer (when not 0), and one ledger row per
// non-zero item keyed by the dispatch (its number and row) and the category; an item now 0
// removes its row. A return odometer that is not 0 and below the dispatch's is refused
// (kReturnBelowStart), whatever distance is typed. The days out (Ccts) are computed from the dispatch time and the return
// date and time; the text is read only for a trip without a dispatch time. Texts: cphm, Hcsj (date), the number columns (empty reads 0), Tcwz, Hcbz.
std::optional<Refusal> SaveReturn(const OpenTrip& trip, const Texts& texts, const QTime& time,
                                  QString* fleet = nullptr);

}  // namespace Dispatch

// ---------------------------------------------------------------- status board

namespace Board {

inline const QString kAll = QStringLiteral("所有");

struct Filters {
    QString plate;           // the beginning of the plate
    QString state = kAll;    // "所有" or a state word
    QString brand = kAll;
    QString model = kAll;
    QString fleet;           // "管理所有车队" or a fleet; an operator of one fleet always his own
};

// The vehicles of the board, ordered by brand (opened).
void LoadVehicles(Query& q, const Filters& f);

// The choices of the filter lists, each headed by "所有" ("管理所有车队" for the fleets).
struct Choices {
    QStringList brands, models, fleets;
};
Choices FilterChoices();

// The state picture of a vehicle, relative to the program folder.
QString PictureFile(const QString& state);

// The thumbnail caption: plate and brand, trimmed, one blank between.
QString Caption(const QString& plate, const QString& brand);

// The information window of a vehicle: title "车辆状态：" + state and its text; none for a
// plate that is not in the archive or a state other than the four.
struct Info {
    QString title;
    QString text;
};
std::optional<Info> InfoOf(const QString& plate);

}  // namespace Board
