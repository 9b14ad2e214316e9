#pragma once
#include <QDialog>
#include <QWidget>

class QLineEdit;
class QPushButton;

// "使用单位名称设置": the company name and the look-ahead days of the expiry reminders.
class TFormsygsmc : public QDialog {
    Q_OBJECT
public:
    explicit TFormsygsmc(QWidget* owner = nullptr);
    QLineEdit* Edit1;      // 使用本软件单位名称
    QLineEdit* Edit2;      // 提前天数弹出到期提示 (digits only)
    QPushButton* BitBtn1;  // 保存
    QPushButton* BitBtn2;  // 返回
    void save();
};

// "运输单报表抬头设置": company name, address and telephone of the printed headers.
class TFormgssz : public QWidget {
    Q_OBJECT
public:
    explicit TFormgssz(QWidget* parent = nullptr);
    QLineEdit* Edit1;      // 公司名称
    QLineEdit* Edit2;      // 公司地址
    QLineEdit* Edit3;      // 公司电话
    QPushButton* BitBtn1;  // 保存
    QPushButton* BitBtn2;  // 返回
    void save();
};
