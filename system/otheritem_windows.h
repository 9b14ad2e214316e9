#pragma once
#include "masterdata/masterwindows.h"

#include <functional>

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "编辑其它项目提醒": adds or edits one other reminder item (the record kit's form; the
// members name its controls).
class TFormxzqt : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxzqt(QWidget* owner = nullptr);

    QLineEdit* Edit1;      // 车牌号码
    QLineEdit* Edit3;      // 办理日期
    QLineEdit* Edit7;      // 经手人
    QPushButton* BitBtn5;  // the employee picker of 经手人
    QPushButton* BitBtn6;  // the vehicle picker of 车牌号码
    QLineEdit* Edit2;      // 到期日期
    QLineEdit* Edit9;      // 备注
    QComboBox* ComboBox1;  // 项目名称
    QLineEdit* edjh;       // the number (hidden)
    QPushButton* BitBtn1;  // 保存
    QPushButton* BitBtn2;  // 返回
    QPushButton* ini;      // reset (hidden)

    // Resets the dialog for a new item with a fresh number.
    void reset() { startNew(); }
    // Fills the dialog from the current row of an item list (an edit).
    void fillFrom(const Query& row) { fill(row); }
    // Picks an employee for 经手人 and moves on to 到期日期.
    void pickHandler() { pick(QStringLiteral("czy")); }
    void pickVehicle() { pick(QStringLiteral("cphm")); }

    // Runs after every save (the list queries again).
    std::function<void()> onSaved;

private:
    void proposeDueDate();
};

// "其它项目提醒管理": the list of other reminder items (the record kit's list).
class TFormqtgl : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormqtgl(QWidget* parent = nullptr);

    QLineEdit* Edit1;      // 车牌号
    QLineEdit* Edit2;      // 日期从
    QLineEdit* Edit3;      // 到
    QComboBox* ComboBox1;  // 项目名称
    QPushButton* BitBtn1;  // date buttons
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;  // 查询
    QPushButton* BitBtn4;  // 新增
    QPushButton* BitBtn5;  // 修改
    QPushButton* BitBtn6;  // 删除
    QPushButton* BitBtn7;  // 导出Excel
    QPushButton* BitBtn8;  // 返回
    QLabel* countLabel;    // the status bar's number of rows
    DataGrid* DBGrid1;
    Query& qtcx;

    void runQuery() { onSearch(); }
    void addItem() { onAdd(); }
    void editItem() { onEdit(); }
    void deleteItem() { onDelete(); }
    void exportList() { onExport(); }
};
