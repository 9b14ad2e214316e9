#pragma once
#include <QMainWindow>

#include <functional>

class QMdiArea;
class QTimer;

// The main window: a maximised frame in which every function opens as a child window.
class TFormmain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormmain(QWidget* parent = nullptr);
    ~TFormmain() override;

    QMdiArea* mdiArea() const { return m_area; }
    QTimer* loginTimer() const { return m_loginTimer; }

    // What the login timer runs (the login dialog). Until one is set, the main database
    // is opened with the server of the settings.
    static void setLoginHandler(std::function<void(TFormmain*)> handler);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void firstShow();
    void onLoginTimer();

    QMdiArea* m_area;
    QTimer* m_loginTimer;
    bool m_shown = false;
};
