#pragma once
#include "core/query.h"
#include "core/ui/readstatus.h"

#include <QHash>
#include <QWidget>

#include <functional>

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// "车辆运输管理": the trip list with its filters and sums (tab 车辆运输管理), new and changed
// trips through the editor, the settlement state, the driver pay statistics with the pay
// slip (tab 驾驶员工资统计) and the goods statistics (tab 运输货品统计). The per-trip cost tabs
// are filled by their own code through costTab() and setCostTab().
class TFormclysgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormclysgl(QWidget* parent = nullptr);

    QTabWidget* pg1;

    // ---- tab 车辆运输管理
    QLineEdit* Edit1;        // 车牌号 (contains)
    QLineEdit* Edit2;        // 驾驶员 (begins with)
    QComboBox* ComboBox3;    // 所属车队
    QLineEdit* Edit3;        // 登记日期从
    QLineEdit* Edit4;        // 到
    QLineEdit* Edit8;        // 货物名称
    QLineEdit* Edit9;        // 到达地址
    QLineEdit* Edit88;       // 客户名称
    QComboBox* ComboBox10;   // 运费结算状态
    DataGrid* dbgrid3;       // the trips
    DataGrid* DBGrid4;       // the goods lines of the trip clicked
    QLabel* sb1[6];          // 总数量, value, 总金额, value, 驾驶员金额, value

    // ---- tab 驾驶员工资统计
    QLineEdit* Edit65;       // 运输单号
    QLineEdit* Edit5;        // 驾驶员
    QComboBox* ComboBox4;    // 所属车队
    QLineEdit* Edit6;        // 登记日期从
    QLineEdit* Edit7;        // 到
    DataGrid* DBGridEh1;
    QLabel* sb2[2];

    // ---- tab 运输货品统计
    QLineEdit* Edit67;       // 车牌号
    QLineEdit* Edit68;       // 登记日期从
    QLineEdit* Edit69;       // 到
    DataGrid* DBGridEh5;
    QLabel* sbhp[2];

    Query& trips() { return m_trips; }
    Query& pay() { return m_pay; }
    Query& goodsTotals() { return m_goodsStats; }

    // Tab 车辆运输管理.
    void queryTrips();
    void newTrip();
    void editTrip();
    void changeSettlement();
    void exportTrips();
    // Tab 驾驶员工资统计.
    void payStatistics();
    void paySlip();
    // Tab 运输货品统计.
    void goodsStatistics();

    // The page of a tab by its object name (TabSheet1 ... TabSheet11).
    QWidget* tab(const QString& objectName) const;
    // What a cost button does after making its tab current: it is given the trip of the
    // list's current row (the list is open and not empty).
    void setCostTab(const QString& tabName, std::function<void(const Query& trip)> show);
    // What selecting a tab runs (the cost tabs' queries).
    void setOnTabSelected(const QString& tabName, std::function<void()> run);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildTrips();
    QWidget* buildPay();
    QWidget* buildGoods();
    void reloadTripGoods();
    void requeryAndLocate();
    void openCostTab(const QString& tabName);

    Query m_trips;
    Query m_tripGoods;
    Query m_pay;
    Query m_goodsStats;
    // The reads of the trip list, the pay and the goods statistics: their grids and totals.
    ReadStatus m_tripsRead;
    ReadStatus m_payRead;
    ReadStatus m_goodsRead;
    QHash<QString, std::function<void(const Query&)>> m_costTabs;
    QHash<QString, std::function<void()>> m_onSelected;
    bool m_shown = false;
};
