#pragma once
#include "masterdata/masterwindows.h"

class TFormqcgl;

// "维保信息管理": the repair and maintenance orders with the lines of the current one; 新增
// and 修改 open the repair order dialog.
class TFormwbcx : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormwbcx(QWidget* parent = nullptr);

    QLineEdit* Edit1;   // 车牌号码
    QLineEdit* Edit2;   // 登记日期从
    QLineEdit* Edit3;   // 到

    void loadAll() override;   // every order, the value panel counting them

protected:
    QDialog* createAddForm() override;
    QDialog* createEditForm() override;
    void afterEdit() override;

private:
    void followSaves(TFormqcgl* d);
    QString m_editedNumber;
};

// "维修配件统计": quantity and amount of the parts used, per vehicle and part.
class TFormpjtj : public MasterListWindow {
    Q_OBJECT
public:
    explicit TFormpjtj(QWidget* parent = nullptr);

    QLineEdit* Edit1;   // 输入车牌号
    QLineEdit* Edit2;   // 配件名称
    QLineEdit* Edit3;   // 日期从
    QLineEdit* Edit4;   // 到
};
