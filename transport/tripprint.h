#pragma once
#include "core/report/reportlayout.h"
#include "masterdata/masterrules.h"

#include <QString>

#include <optional>

// What the prints of a trip put into the print work tables of the local database before
// the report is shown: the transport sheet (tb_khb, tb_mxb; template "sdg") and the pay
// slip of one driver (customer, orders, items; template "104").
namespace Trips {

// The editor's fields that the transport sheet prints.
struct SheetHeader {
    QString drq;    // 登记日期
    QString djh;    // 自动单号
    QString cphm;   // 车牌号
    QString khmc;   // 客户名称
    QString khdz;   // 到达地址
    QString khdh;   // 联系电话号
    QString jsyxm;  // 驾驶员 (the whole field)
    QString fcrq;   // 发出日期
    QString fcsj;   // 时间
    QString fcdz;   // 发车地址
    QString yfje;   // 运费金额
    QString bzsm;   // 备注说明
    QString jsr;    // 经手人
};

// The fields the sheet needs, in order: 登记日期, 自动单号, 车牌号, 客户名称.
std::optional<Master::Refusal> CheckSheet(const SheetHeader& h);

// Numbers the editor's goods lines ten to a sheet in entry order: the trip's number + "_1"
// for the first ten (blank lines too), "_2" for the next ten, ... False when there are no
// lines.
bool NumberGoodsSheets(const QString& number);

// Numbers the lines and fills tb_khb (one header per sheet, in sheet order) and tb_mxb (the
// lines that name a product). False, with the tables untouched, when there are no lines.
// A freight that is no number is refused (InputError) before anything is written. The
// company lines of each header (gsmc, gsdh, gsdz) are the report header the caller hands in.
bool FillTransportSheet(const SheetHeader& h, const ReportContext& print);

// The pay slip of one driver: his pay rows of the period (both dates required and checked
// before the buffer is emptied), one order per day, one item per trip.
void FillPaySlip(const QString& driver, const QString& from, const QString& to);

}  // namespace Trips
