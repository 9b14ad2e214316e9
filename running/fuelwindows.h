#pragma once
#include "masterdata/masterwindows.h"
#include "running/fuel.h"

#include <QDialog>

class QProgressBar;
class QPushButton;
class QLabel;

// 加油信息查询: the fuel records with their filters, count and two sums; 新增 opens
// 新增加油记录, 删除 gives the card its money back with the record and its ledger row; the
// hidden 修改 and 导入 lead to 修改加油记录 and the statement import.
class TFormjyjlcx : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormjyjlcx(QWidget* parent = nullptr);
    void onImport();   // the hidden 导入

protected:
    bool deleteCurrent() override;
};

// 修改加油记录: the edit of one fill; the money follows the record (Fuel::SaveEdit).
class TFormxgjyjl : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxgjyjl(QWidget* owner = nullptr);

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& t, qint64* iid) override;
};

// The fuel statistics: litres and amounts per group, summed in SQL, over the fills of the
// clicked group below. Nothing is queried before 查询.
class FuelStatsWindow : public MasterListWindow {
    Q_OBJECT
public:
    FuelStatsWindow(Fuel::Grouping g, QWidget* parent);
    void loadAll() override;   // nothing until 查询
    void onExportDetail();     // 导出下面明细

private:
    Fuel::Grouping m_grouping;
};

// 车辆加油统计.
class TFormcljytj : public FuelStatsWindow {
    Q_OBJECT
public:
    explicit TFormcljytj(QWidget* parent = nullptr);
};

// 卡加油统计: card payments only.
class TFormkjytj : public FuelStatsWindow {
    Q_OBJECT
public:
    explicit TFormkjytj(QWidget* parent = nullptr);
};

// 导入加油记录和充值记录: a fuel-card statement workbook imported as fuel records or as
// top-ups, with a progress bar; the two labels open the template workbooks.
class TFormdrjyjl : public QDialog {
    Q_OBJECT
public:
    explicit TFormdrjyjl(QWidget* owner = nullptr, bool withTopUps = true);
    void importFuel();     // 导入加油记录
    void importTopUps();   // 导入油卡充值记录
    QProgressBar* progress() const { return m_progress; }

private:
    void run(bool topUps);
    QProgressBar* m_progress = nullptr;
};

// 导入资料信息: points to the folder of the import templates.
class TFormdyzl : public QDialog {
    Q_OBJECT
public:
    explicit TFormdyzl(QWidget* owner = nullptr);
};
