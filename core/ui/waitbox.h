#pragma once
#include <QDialog>

#include <functional>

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

class QProgressDialog;
class QWidget;

// The progress of long work on the window's thread (an export, a summary): a box with a bar,
// and 取消 where the work can stop, shown once the work lasts longer than a moment and kept
// until the work's result is on screen (close() or the end of the scope). The box is modal:
// while it shows, the operator can only watch or cancel.
//
//   WorkProgress progress(window, QStringLiteral("正在导出数据…"), rows);
//   for (int r = 0; r < rows; ++r) {
//       if (!progress.step(r)) return;   // cancelled: the work stops and undoes what it began
//       ...
//   }
class WorkProgress {
public:
    WorkProgress(QWidget* parent, const QString& text, int total, bool cancellable = true);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // `done` of the total: paints the bar when its percentage changes and takes a click on
    // 取消; false once the work was cancelled.
    bool step(int done);
    void setText(const QString& text);
    bool cancelled() const { return m_cancelled; }
    void cancel();
    void close();
    // The box (null once closed).
    QProgressDialog* box() const { return m_box; }

    // Tests: runs at every step with the work's progress (e.g. cancels after some rows).
    static void setStepHook(std::function<void(WorkProgress&, int done)> hook);

private:
    QProgressDialog* m_box = nullptr;
    int m_total = 1;
    int m_percent = -1;
    bool m_cancelled = false;
};
