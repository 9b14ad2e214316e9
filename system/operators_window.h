#pragma once
#include "system/operators.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// Key filter of the password fields: digits, backspace and escape pass, Enter and the
// navigation keys are left alone; any other character is dropped with the message
// "密码为数字，且最长为7位！".
void InstallPasswordKeyFilter(QLineEdit* edit);

// "对话输入框": the password of a saved operator. 确定 accepts, 取消 rejects.
class TDialogfm : public QDialog {
    Q_OBJECT
public:
    explicit TDialogfm(QWidget* owner = nullptr);
    QLabel* Label2;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;   // 确定
    QPushButton* BitBtn2;   // 取消
};

// "密码录入框": old password, new password and its confirmation.
class Tmmlr1_fm : public QDialog {
    Q_OBJECT
public:
    explicit Tmmlr1_fm(QWidget* owner = nullptr);
    QLineEdit* Edit1;   // old
    QLineEdit* Edit2;   // new
    QLineEdit* Edit3;   // confirmation
    QPushButton* BitBtn1;   // 确定
    void confirm();
};

// "修改车队信息": the fleet of an operator.
class TFormxgcd : public QDialog {
    Q_OBJECT
public:
    explicit TFormxgcd(QWidget* owner = nullptr);
    QComboBox* ComboBox1;
    QPushButton* BitBtn1;   // 确定
    QPushButton* BitBtn2;   // 返回
};

// "修改权限": the modify right of an operator.
class TFormxgqx : public QDialog {
    Q_OBJECT
public:
    explicit TFormxgqx(QWidget* owner = nullptr);
    QLineEdit* Edit1;
    QComboBox* cbqx;
    QPushButton* BitBtn1;   // 确定
    QPushButton* BitBtn2;   // 取消
};

// "输入密码": the administrator's password before the support window's rights repair.
class TFormmmts : public QDialog {
    Q_OBJECT
public:
    explicit TFormmmts(QWidget* owner = nullptr);
    QLineEdit* Edit1;
    QPushButton* BitBtn1;   // 确定
    QPushButton* BitBtn2;   // 取消
};

// The operator window "用户管理".
class Tuserfm : public QWidget {
    Q_OBJECT
public:
    explicit Tuserfm(QWidget* parent = nullptr);

    QLineEdit* DBEdit1;   // code
    QLineEdit* DBEdit2;   // name
    QLineEdit* DBEdit3;   // ID
    QComboBox* ComboBox1; // fleet
    QComboBox* cbqx;      // modify right
    QTableView* DBGrid1;
    QPushButton* spSkinButton1;  // 新增
    QPushButton* spSkinButton2;  // 修改
    QPushButton* spSkinButton3;  // 删除
    QPushButton* spSkinButton4;  // 取消
    QPushButton* spSkinButton5;  // 保存
    QPushButton* spSkinButton6;  // 密码修改
    QPushButton* spSkinButton7;  // 返回
    QPushButton* spSkinButton8;  // 修改所属车队
    QPushButton* spSkinButton9;  // 修改权限

    void addNew();
    void edit();
    void save();
    void removeCurrent();
    void cancel();
    void changePassword();
    void changeFleet();
    void changeModifyRight();
    void gridClicked(int row);

protected:
    void showEvent(QShowEvent* e) override;

private:
    enum class Mode { Browse, Insert, Edit };
    void reload();
    void showRow(int row);
    void setEditable(bool on);
    void updateCodeReadOnly();
    int currentRow() const;

    QStandardItemModel* m_model;
    QList<Operators::Operator> m_rows;
    Mode m_mode = Mode::Browse;
    qint64 m_editIid = 0;
    QString m_lastClicked;
    bool m_loaded = false;
};
