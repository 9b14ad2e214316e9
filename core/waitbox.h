#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

// The wait box: shown without being modal around a long operation.
class Ttsfm : public QDialog {
    Q_OBJECT
public:
    explicit Ttsfm(QWidget* parent = nullptr);
    QLabel* Label1;
    QProgressBar* Animate1;   // busy indicator; start/stop with setActive
    void setActive(bool on);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// The one wait box created at start-up (null before).
Ttsfm* WaitBox();
void SetWaitBox(Ttsfm* box);
