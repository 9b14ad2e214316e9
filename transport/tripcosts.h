#pragma once
#include "costs/costlines.h"

#include <functional>

// What the trips cost and earned: the six cost sums of one trip and the all-trip profit
// summary of the transport window. No widgets. The cost lines themselves, their saves and
// lists, are the costs library's (costs/costlines.h); the transport code reaches them
// through this namespace too.
namespace TripCosts {

using namespace Costs;

struct TripSums {
    double jyje = 0;   // fuel
    double glje = 0;   // tolls, ETC and cash
    double qtje = 0;   // other fees
    double hltje = 0;  // tyres
    double wxje = 0;   // repairs
    double xcje = 0;   // washes
};
// The six cost sums of one trip number.
TripSums CostsOfTrip(const QString& wydjh, const QString& connection = kMainDb);

struct SummaryFilter {
    QString cphm;   // contains
    QString jsy;    // begins with
    QString from;   // 登记日期从 / 到
    QString to;
    QString hwmc;   // contains
    QString jsdm;   // contains
    QString sscd;   // "管理所有车队": every fleet
};
// The statement of the all-trip summary: one row per selected trip (ordered by number) with
// the columns of cl_ysjeb except etcje and llje, the six cost sums by trip number as the
// backend sums them fastest (Dialect::detailSums). Unopened; a date that does not read throws InputError.
void BuildSummary(Query& q, const SummaryFilter& f);
// Empties the local cl_ysjeb and fills it from that statement (the table computes etcje and
// the profit of each row) in one transaction; returns the number of rows. The trips are summed
// in steps of consecutive numbers (`tripsPerStep` trips each, or as many as make about twenty
// steps); `progress` (when given) is told the trips summed so far after each.
int FillSummary(const SummaryFilter& f, const std::function<void(int done, int total)>& progress = {},
                int tripsPerStep = 0);

}  // namespace TripCosts
