#pragma once
#include "core/query.h"

#include <QString>

// The statements of the transport window's lists and statistics. Typed dates are checked
// here (InputError) before anything runs. An operator scoped to one fleet always gets that
// fleet, whatever a fleet box says.
namespace Trips {

// Tab 车辆运输管理.
struct TripFilter {
    QString cphm;   // contains (an empty plate matches every trip)
    QString jsy;    // begins with
    QString sscd;   // "管理所有车队" or empty: every fleet
    QString from;   // 登记日期从 / 到
    QString to;
    QString hwmc;   // contains
    QString jsdm;   // contains
    QString khmc;   // contains
    QString jszt;   // "所有" or empty: every state
};
// The trip list (ordered by number) and its sums of quantity (expr1001), freight (expr1002)
// and driver pay (expr1003) over the same trips; both left unopened.
void BuildTripList(Query& list, Query& sums, const TripFilter& f);
// The stored goods lines of a trip, opened.
void LoadTripGoods(Query& q, const QString& number);

// The trip picker: the trips of the last 90 days, and its search (number, plate or driver
// containing the text, record dates when given); opened. No fleet scope applies.
void LoadRecentTrips(Query& q);
void SearchTrips(Query& q, const QString& text, const QString& from, const QString& to);

// Tab 驾驶员工资统计: Σ share (expr1001) per driver (jsyxm), and the total; unopened.
struct PayFilter {
    QString djh;    // exact when given
    QString jsyxm;  // begins with
    QString sscd;
    QString from;
    QString to;
};
void BuildPayStatistics(Query& list, Query& total, const PayFilter& f);

// Tab 运输货品统计: Σ quantity (expr1001) per product, model and unit of the stored goods
// lines, and the total; unopened. Goods lines carry no fleet: every operator sees all.
void BuildGoodsStatistics(Query& list, Query& total, const QString& cphm, const QString& from, const QString& to);

}  // namespace Trips
