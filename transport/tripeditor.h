#pragma once
#include "core/query.h"
#include "transport/trips.h"

#include <QDialog>

#include <functional>

class LineGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "编辑车辆运输": enters a new trip or changes a stored one, with its goods lines (kept in
// the local work database while the dialog is open), the amount rules, and the transport
// sheet print.
class TFormxzys : public QDialog {
    Q_OBJECT
public:
    explicit TFormxzys(QWidget* owner = nullptr);
    ~TFormxzys() override;

    QLineEdit* Edit1;      // 登记日期
    QLineEdit* Edit2;      // 自动单号 (read-only)
    QLineEdit* Edit3;      // 车牌号
    QLineEdit* Edit4;      // 驾驶员
    QLineEdit* Edit19;     // 所属车队 (read-only)
    QLineEdit* Edit26;     // 客户名称
    QLineEdit* elxdh;      // 联系电话号
    QLineEdit* Edit5;      // 货物类型
    QLineEdit* Edit17;     // 发车地址
    QLineEdit* Edit18;     // 到达地址
    QLineEdit* Edit6;      // 单位
    QLineEdit* Edit7;      // 数量/重量
    QLineEdit* Edit8;      // 运费单价
    QLineEdit* Edit9;      // 运费金额
    QLineEdit* Edit10;     // 驾驶员工资比例
    QLineEdit* Edit11;     // 驾驶员工资
    QLineEdit* Edit20;     // 发票税率
    QLineEdit* Edit27;     // 发票金额
    QLineEdit* Edit22;     // 卸车数量
    QComboBox* ComboBox1;  // 运费性质
    QComboBox* ComboBox2;  // 运费结算状态
    QLineEdit* Edit12;     // 发出日期
    QLineEdit* Edit13;     // 时间
    QLineEdit* Edit14;     // 到达日期
    QLineEdit* Edit15;     // 时间
    QLineEdit* Edit24;     // 返回日期
    QLineEdit* Edit25;     // 时间
    QLineEdit* Edit16;     // 备注说明
    QComboBox* cbjsr;      // 经手人
    QLineEdit* Edit21;     // 途经地点 (hidden, carried through an edit)
    QLineEdit* Edit23;     // 卸货地址 (hidden, never saved)
    QCheckBox* cb1;        // 保存直接打印
    LineGrid* goods;       // the goods lines (table DBGrid1) over x_hwmxlsb

    QPushButton* BitBtn1;   // 保存
    QPushButton* BitBtn2;   // 返回
    QPushButton* BitBtn3;   // 选择 (vehicle)
    QPushButton* BitBtn4;   // 发车地址 >>>
    QPushButton* BitBtn5;   // 到达地址 >>>
    QPushButton* BitBtn6;   // 驾驶员 >>>
    QPushButton* BitBtn7;   // 单位 >>>
    QPushButton* BitBtn8;   // 货物类型 >>>
    QPushButton* BitBtn14;  // 客户名称 >>>
    QPushButton* BitBtn15;  // 添加货物类型
    QPushButton* BitBtn16;  // 打印运输单
    QPushButton* BitBtn17;  // 运输单设计
    QPushButton* BitBtn18;  // 新增货品
    QPushButton* ini;       // reset (hidden)
    QPushButton* prt;       // direct print (hidden)

    // A fresh trip: today's dates, a new number, empty fields, ten blank goods lines.
    void reset();
    // The trip of the list's current row, with its stored goods lines; saving then edits it.
    void fillForEdit(const Query& trip);
    bool isEdit() const { return m_edit; }

    void save();
    // The transport sheet of the fields and goods lines shown: previewed, or printed
    // without the preview.
    void printSheet(bool direct);
    void designSheet();

    void pickVehicle();
    void pickDrivers();
    void pickCustomer();
    void pickAddress(QLineEdit* field);
    void pickUnit();
    void pickGoodsType();
    // The product search of a goods line (its 货品名称 anywhere in name, model or quick code).
    bool pickProduct(Documents::Line& line);

    // Runs after every save (the transport window queries its list again).
    std::function<void()> onSaved;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Trips::Texts texts() const;
    // Sets the empty amount fields to "0" (the save and the print do).
    void zeroEmptyAmounts();
    void runAmountRules(bool taxOnly);
    QLineEdit* fieldOf(const QString& column) const;

    void reloadGoods();

    bool m_edit = false;
    bool m_quiet = false;   // set while fields are filled without the amount rules
};
