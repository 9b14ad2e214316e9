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

// Puts a progress bar at `done` of `total` and paints it at once (the work runs on the window's
// thread, so the bar would otherwise show only where the work ended). Paints only when the
// shown percentage changes, so a step per row costs nothing noticeable.
void ShowProgress(QProgressBar* bar, int done, int total);
