#pragma once
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The login dialog "用户登录": opens the main database, checks the operator code and the
// numeric password, sets the login values and applies the menu rights. Three counted
// failures, 退出 or closing the dialog end it with loginSucceeded() false.
class Tloginfm : public QDialog {
    Q_OBJECT
public:
    explicit Tloginfm(QWidget* owner = nullptr);

    bool loginSucceeded() const { return m_succeeded; }
    int failedAttempts() const { return m_failures; }

    // Run after a successful check: the owner applies the menu rights of SessionUserCode
    // and writes its status bar.
    std::function<void()> applyMenuRights;
    std::function<void()> showLoginStatus;

    QLineEdit* Edit3;   // server
    QLineEdit* Edit1;   // operator code
    QLineEdit* Edit2;   // password
    QPushButton* spSkinButton3;   // 登录
    QPushButton* spSkinButton1;   // 退出
    QPushButton* BitBtn1;         // hidden: holds the login
    QPushButton* BitBtn2;         // hidden: holds the exit
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QTimer* Timer1;

    void login();   // one press of 登录
    void quit();    // 退出

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void finish(bool succeeded);

    int m_failures = 0;
    bool m_succeeded = false;
    bool m_embedded = false;
};
