#pragma once
#include "core/ui/datagrid.h"
#include "core/query.h"
#include "core/ui/readstatus.h"
#include "masterdata/lookupdialogs.h"
#include "transport/tripcosts.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TripBox;

// The cost pages of the transport window: the six cost tabs (one list each), the one-trip
// cost page and the all-trip profit summary. The window places them on its tabs and hands
// them the trip picker.

// The trip picker of the pages (the transport window's TFormdcwlxx): the picked trip row.
using TripPicker = std::function<std::optional<Lookups::PickedRow>(QWidget* owner)>;

// The trip fields of a picked or listed cl_ysb row.
TripCosts::Trip TripOfRow(const Lookups::PickedRow& row);

// One cost tab: the trip, the filters, the list of its kind with its sums, add, delete,
// edit of one line and export.
class CostTab : public QWidget {
    Q_OBJECT
public:
    explicit CostTab(TripCosts::Kind kind, QWidget* parent = nullptr);

    void setPicker(TripPicker p) { m_picker = std::move(p); }
    void setTrip(const TripCosts::Trip& t);
    TripBox* tripBox() const { return m_box; }

    // 查询: the list of the filters (the trip's costs when the trip box holds a number).
    void runQuery();
    // 选择: a trip from the picker into the trip box (the list stays until 查询).
    void chooseTrip();
    // The add buttons: 0 the first (fuel, ETC toll, one fee, tyre, repair, wash), 1 the
    // second (cash toll, the batch of fees).
    void add(int which = 0);
    void deleteCurrent();
    void editCurrent();
    void exportList();

    Query& list() { return m_list; }
    DataGrid* grid() const { return m_grid; }
    QString sumText(int i = 0) const;

signals:
    void backRequested();

private:
    QDialog* createAddDialog(int which);
    QDialog* createEditDialog();
    TripCosts::TabFilter filter() const;

    TripCosts::Kind m_kind;
    TripPicker m_picker;
    TripBox* m_box = nullptr;
    QLineEdit* m_plate = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QComboBox* m_fleet = nullptr;
    QLineEdit* m_card = nullptr;
    QComboBox* m_choice = nullptr;
    DataGrid* m_grid = nullptr;
    QList<QLabel*> m_sums;
    ReadStatus m_read;   // the list, its sums and (fuel) its count
    Query m_list;
};

// "本趟运输费用情况查询": what one trip cost, kind by kind.
class TripCostPage : public QWidget {
    Q_OBJECT
public:
    explicit TripCostPage(QWidget* parent = nullptr);
    void setPicker(TripPicker p) { m_picker = std::move(p); }
    // The trip's fields and the six sums of its number.
    void showTrip(const Lookups::PickedRow& trip);
    void chooseTrip();   // 选择
    QString value(const QString& objectName) const;

signals:
    void backRequested();

private:
    TripPicker m_picker;
    TripBox* m_box = nullptr;
    QHash<QString, QLineEdit*> m_amounts;
    ReadStatus m_read;   // the six sums of the trip's costs
};

// "所有运输费用情况汇总": one row per trip of the filters with its costs and profit, in the
// workstation's cl_ysjeb.
class ProfitSummaryPage : public QWidget {
    Q_OBJECT
public:
    explicit ProfitSummaryPage(QWidget* parent = nullptr);
    void runSummary();   // 统计
    void exportSummary();
    Query& summary() { return m_summary; }
    DataGrid* grid() const { return m_grid; }

signals:
    void backRequested();

private:
    QLineEdit* m_plate = nullptr;
    QLineEdit* m_driver = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_goods = nullptr;
    QLineEdit* m_destination = nullptr;
    QComboBox* m_fleet = nullptr;
    QProgressBar* m_progress = nullptr;
    DataGrid* m_grid = nullptr;
    ReadStatus m_read;
    Query m_summary{kLocalDb};
};
