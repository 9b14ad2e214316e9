#pragma once
#include "core/rights.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The rights window "用户授权管理": grants an operator main function groups and their
// sub-functions, and revokes them. Opening it changes no data.
class Tyhsqglfm : public QWidget {
    Q_OBJECT
public:
    explicit Tyhsqglfm(QWidget* parent = nullptr);
    ~Tyhsqglfm() override;

    QListWidget* Look1;   // main function groups (fcd)
    QListWidget* look3;   // sub-functions of the selected group (scd)
    QListWidget* Look2;   // the chosen operator's rights (yhqxb)
    QComboBox* ComboBox1; // operator code
    QLineEdit* Edit1;     // operator name
    QPushButton* SB1;     // 授权
    QPushButton* sb2;     // 全部授权
    QPushButton* SB3;     // 撤消
    QPushButton* SB4;     // 全部撤消
    QPushButton* BitBtn1; // 关闭
    QLabel* Label1;       // 主要功能
    QLabel* Label2;       // 相关子功能
    QLabel* Label3;       // 当前使用功能

    enum class Focus { None, Groups, SubFunctions, Rights };
    Focus activeList() const { return m_active; }
    // The list that took the focus decides what 授权 and 撤消 do.
    void activate(Focus list);

    void chooseOperator(const QString& code);
    void grant();          // 授权
    void grantAll();       // 全部授权
    // The operator is chosen and is not the administrator (else the refusal is shown).
    bool mayRevoke();
    void revoke();         // 撤消
    void revokeAll();      // 全部撤消
    void groupDoubleClicked();
    void subFunctionDoubleClicked();
    void grantFromList(Focus list);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void loadSubFunctions();
    void loadRights();
    bool operatorChosen() const;
    QString chosenCode() const;
    bool grantSelected(bool quiet);

    QList<Rights::Function> m_groups;
    QList<Rights::Function> m_subs;
    QList<Rights::Function> m_rights;
    bool m_rightsOpen = false;
    Focus m_active = Focus::None;
    bool m_loaded = false;
};
