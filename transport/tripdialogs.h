#pragma once
#include "core/query.h"
#include "masterdata/lookupdialogs.h"

#include <QDialog>

#include <optional>

class DataGrid;
class QComboBox;
class QLineEdit;
class QPushButton;

// "运费结算状态": the settlement state of one trip. 确定 accepts, 取消 rejects.
class TFormxgzt : public QDialog {
    Q_OBJECT
public:
    explicit TFormxgzt(QWidget* owner = nullptr);

    QLineEdit* Edit1;       // 车牌号码 (read-only)
    QComboBox* ComboBox10;  // 运费结算状态: "已结算" or "未结算"
    QPushButton* BitBtn1;   // 确定
    QPushButton* BitBtn2;   // 取消
};

// "物流记录查询": picks a trip for the per-trip cost tabs. The caller loads the query (the
// trips of the last 90 days, Trips::LoadRecentTrips); 查询 searches number, plate and
// driver within the dates.
class TFormdcwlxx : public QDialog {
    Q_OBJECT
public:
    TFormdcwlxx(Query& q, QWidget* owner = nullptr);

    QLineEdit* Edit1;       // 输入运单号或车牌或驾驶员
    QLineEdit* Edit2;       // 日期从
    QLineEdit* Edit3;       // 到
    QPushButton* BitBtn3;   // 查询
    QPushButton* BitBtn1;   // 确定
    QPushButton* BitBtn2;   // 取消
    DataGrid* dbgrid3;

    void search();

protected:
    void showEvent(QShowEvent* e) override;

private:
    Query& m_q;
};

namespace Trips {

// The trip picker over the trips of the last 90 days; the picked trip (djh, hwmc, ksdm,
// jsdm, je, cphm, ...), or nothing after 取消.
std::optional<Lookups::PickedRow> PickTrip(QWidget* owner);

}  // namespace Trips
