#pragma once
#include "masterdata/masterwindows.h"

class QTimeEdit;

// The leave dialogs: driver, plate, description, start and end (a date with ">>>" and a
// time picker each), remark.
class LeaveForm : public MasterForm {
    Q_OBJECT
public:
    LeaveForm(bool edit, QWidget* parent);

    QTimeEdit* DateTimePicker1;   // the time of 开始时间
    QTimeEdit* DateTimePicker2;   // the time of 结束时间

    void fill(const Query& row) override;
    void clearFields() override;   // and both times set to now

protected:
    Master::Texts collect() const override;
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;
    void afterWrite() override;
};

class TFormxzbsj : public LeaveForm {   // 新增病事假
    Q_OBJECT
public:
    explicit TFormxzbsj(QWidget* parent = nullptr) : LeaveForm(false, parent) { setObjectName(QStringLiteral("TFormxzbsj")); }
};

class TFormxgbsj : public LeaveForm {   // 修改病事假
    Q_OBJECT
public:
    explicit TFormxgbsj(QWidget* parent = nullptr) : LeaveForm(true, parent) { setObjectName(QStringLiteral("TFormxgbsj")); }
};

class TFormbsjcx : public MasterListWindow {   // 病事假查询
    Q_OBJECT
public:
    explicit TFormbsjcx(QWidget* parent = nullptr);
};

// The status board's 病事假记录: refuses a vehicle that is not "可用" with its message (false);
// otherwise the add dialog with the plate preset, shown modally, `afterSave` after each save.
bool AddLeaveForVehicle(const QString& plate, QWidget* owner, std::function<void()> afterSave = {});

// 病事假统计: marks the ended leave of the date range finished before every listing; prints
// the fixed form 病事假统计表.
class TFormbsjtj : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormbsjtj(QWidget* parent = nullptr);

    void loadAll() override;
    void onSearch() override;
    void onPreview();   // 打印预览
};
