#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The support window "在线技术支持": the product title, the supplier's contacts, 自动升级
// (which only reports that no upgrade is available) and the hidden repair of the
// administrator's rights to the maintenance functions.
class TFormzxbz : public QWidget {
    Q_OBJECT
public:
    explicit TFormzxbz(QWidget* parent = nullptr);

    QPushButton* BitBtn6;   // 自动升级
    QPushButton* BitBtn3;   // 返回
    QPushButton* BitBtn4;   // hidden: 解决全部没有权限功能
    QLineEdit* Edit1;       // web address

    void checkForUpgrade();
    void repairRights();
};
