#pragma once
#include "core/query.h"
#include "running/repairs.h"

#include <QDialog>

class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;

// "维修管理": one repair and maintenance order of a vehicle, its header fields and its part
// and labour lines (kept in the local work database until the whole order is saved).
//
// Openers create it with themselves as owner, press ini (reset), may preset fields, show it
// modally and free it. The vehicle status board opens it through OpenRepairOrder.
class TFormqcgl : public QDialog {
    Q_OBJECT
public:
    explicit TFormqcgl(QWidget* owner = nullptr);
    ~TFormqcgl() override;

    // Header
    QLineEdit* Edit1;    // 车牌号
    QLineEdit* Edit20;   // 自动编号 (read-only)
    QLineEdit* Edit2;    // 维保类别
    QLineEdit* Edit3;    // 登记日期
    QLineEdit* Edit4;    // 维保总费用
    QLineEdit* Edit5;    // 维保里程
    QLineEdit* Edit6;    // 备注
    QLineEdit* Edit7;    // 下次保养里程
    QLineEdit* Edit8;    // 下次保养日期
    QLineEdit* Edit19;   // 经手人
    // Line
    QLineEdit* Edit9;    // 维修项目
    QLineEdit* Edit10;   // 配件编码
    QLineEdit* Edit11;   // 配件名称
    QLineEdit* Edit12;   // 型号规格
    QLineEdit* Edit13;   // 单位
    QLineEdit* Edit14;   // 单价
    QLineEdit* Edit15;   // 数量
    QLineEdit* Edit16;   // 材料费
    QLineEdit* Edit17;   // 工时费
    QLineEdit* Edit18;   // 小计金额
    DataGrid* DBGrid1;   // the lines of the buffer
    QLabel* sbTotal;     // the total panel beside "合计金额："

    QPushButton* BitBtn1;   // 输入完一行确定
    QPushButton* BitBtn2;   // 修改一行保存
    QPushButton* BitBtn3;   // 删除一行
    QPushButton* BitBtn4;   // 重填一行
    QPushButton* BitBtn5;   // 整张维修单保存
    QPushButton* BitBtn6;   // 整张维修单删除
    QPushButton* BitBtn7;   // 新增一张维修单
    QPushButton* BitBtn8;   // 返回
    QPushButton* BitBtn9;   // 取车保存 (the pick-up save)
    QPushButton* ini;       // reset (hidden)
    QPushButton* BitBtn10;  // 车牌号 >>>
    QPushButton* BitBtn11;  // 维保类别 >>>
    QPushButton* BitBtn12;  // 经手人 >>>
    QPushButton* BitBtn13;  // 维修项目 >>>
    QPushButton* BitBtn14;  // 配件编码 >>>

    // ini: empties the fields from 维保类别 to 小计金额, today's date, 维保里程 "0", a new
    // number, an empty line buffer. 车牌号 and 经手人 stay.
    void reset();
    // The saved order of the list's current row (cl_wbjlb) with its stored lines; saving
    // then rewrites it.
    void openOrder(const Query& header);
    bool isSaved() const { return m_saved; }

    void addLine();
    void saveLine();
    void deleteLine();
    void clearLine();
    void saveOrder();
    void deleteOrder();
    void newOrder();
    void pickup();

    void pickVehicle();
    void pickPart();

signals:
    // The order was written to or deleted from the database (its number in Edit20).
    void orderChanged();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Repairs::Order order() const;
    Repairs::LineTexts lineTexts() const;
    void emptyFields();
    void reloadLines(bool toLast = true);
    void retotal();
    void pickRow();
    void afterAmountEdit(Repairs::Changed which);

    Query m_lines;
    bool m_saved = false;   // the number has a stored order: a save rewrites it
};

// The repair order for a new order of this vehicle, shown modally over `owner`.
void OpenRepairOrder(QWidget* owner, const QString& plate);
