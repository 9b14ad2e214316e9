#pragma once
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// "数据备份与恢复": backs the embedded main database up into a folder and, for the
// administrator only, puts a backup back in its place.
class TFormxtbf : public QWidget {
    Q_OBJECT
public:
    explicit TFormxtbf(QWidget* parent = nullptr);

    QRadioButton* RadioButton1;   // 备份到系统默认路径
    QRadioButton* RadioButton2;   // 备份到指定路径
    QRadioButton* rb3;            // 数据恢复时需选择的源数据路径(备份时的路径)
    QLineEdit* Edit1;             // backup folder
    QPushButton* BitBtn4;         // "..." of Edit1: the folder dialog
    QLineEdit* Edit2;             // backup file to restore
    QPushButton* BitBtn5;         // "..." of Edit2, shown while Edit2 has the focus
    QPushButton* spb1;            // 备份
    QPushButton* spb2;            // 恢复
    QPushButton* spb3;            // 返回
    QLabel* lbNetwork;            // the network edition's note

    void chooseFolder();
    void chooseFile();
    void backup();
    void restore();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void followRadio();
    bool refuseOnNetwork();
    // Runs a backup or restore under the wait box; says what it returned or `doneText`.
    void runCopy(const QString& waitText, const std::function<QString()>& copy, const QString& doneText);
};

// "系统初始化": empties the master data, records and ledger after one question.
class TFormcsh : public QWidget {
    Q_OBJECT
public:
    explicit TFormcsh(QWidget* parent = nullptr);

    QProgressBar* pg1;
    QPushButton* BitBtn1;   // 初始化
    QPushButton* BitBtn2;   // 返回

    void initialise();
};
