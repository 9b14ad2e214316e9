#pragma once
#include "masterdata/masterwindows.h"
#include "transport/dispatch.h"

#include <QHash>
#include <QIcon>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QTimeEdit;

// The dialogs of other subsystems that the status board and the return registration open,
// set by the program at start-up; an entry whose dialog is not set stays disabled.
namespace VehicleActions {
// The new fuel record with the plate and the vehicle's last fuel odometer (sclc) preset.
inline std::function<void(const QString& plate, QWidget* owner)> addFuel;
// The repair order with the plate preset.
inline std::function<void(const QString& plate, QWidget* owner)> addRepair;
// The transport window (a new child window).
inline std::function<QWidget*()> transportWindow;
}  // namespace VehicleActions

// 出车登记: one dispatch after another; 打印 shows the dispatch sheet of the fields as they
// stand, 报表设计 opens its template.
class TFormccdj : public MasterForm {
    Q_OBJECT
public:
    explicit TFormccdj(QWidget* parent = nullptr);

    QTimeEdit* dtp1;   // time of 出车时间
    QTimeEdit* dtp2;   // time of 预计回车时间

    void clearFields() override;   // 到达公司 keeps its text; both times set to now
    void printSheet();
    // The pickers of 车牌号 (then the odometer proposal), 申请单号 and 用车人 (by the kind).
    bool pickVehicle();
    bool pickApplication();
    bool pickUser();

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;
    void afterWrite() override;
    void afterAlreadySaved() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Dispatch::Times times() const;
};

// 回车登记 of the trip handed over by the status board.
class TFormhcdj : public MasterForm {
    Q_OBJECT
public:
    explicit TFormhcdj(QWidget* parent = nullptr);

    QTimeEdit* dtp1;   // time of 回车时间

    // Presets the fields from the trip and makes it the return context.
    void start(const Dispatch::OpenTrip& trip);
    void addFuel();   // 加油记录录入

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;
    void afterWrite() override;
    void afterAlreadySaved() override;

private:
    void computeDistance();
    void computeAllowance();
    void computeDays();
    Dispatch::OpenTrip m_trip;
};

// 车辆状态管理信息: every vehicle as a picture of its state; a click shows what it is doing,
// a double click the menu of daily operations for it.
class TFormftgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormftgl(QWidget* parent = nullptr);

    QLineEdit* Edit2;   // 车牌号
    QComboBox* cb1;     // 状态
    QComboBox* cb2;     // 品牌
    QComboBox* cb3;     // 型号
    QComboBox* cb4;     // 车队
    QListWidget* ImageEnMView1;
    QMenu* pop1;

    // The thumbnails with the filters as they stand; the chosen vehicle stays chosen (by
    // plate) and, with `showInfo`, its information window shows again.
    void loadThumbnails(bool showInfo);
    // The plate of the chosen thumbnail; empty when none is chosen.
    QString selectedPlate() const;
    // Chooses the thumbnail of the plate and shows its information window, as a click does.
    bool choose(const QString& plate);

    // The menu entries.
    void openTransport();
    void addRepair();
    void addFuel();
    void addFee();
    void addLeave();
    void dispatchVehicle();
    void returnVehicle();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showInfo(const QString& plate);
    QIcon pictureOf(const QString& state);
    bool m_loaded = false;
    QHash<QString, QIcon> m_pictures;
};
