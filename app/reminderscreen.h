#pragma once
#include "app/reminders.h"
#include "core/query.h"
#include "core/ui/readstatus.h"

#include <QWidget>

#include <array>

class DataGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TFormmain;

// "到期提示信息": the reminder screen, one tab per kind of due row. Each tab lists the
// rows due within its days, of its fleet and handled state, marks a row handled (处理;
// 取消处理 on the other-item tab) and exports the list.
class TFormdqts : public QWidget {
    Q_OBJECT
public:
    explicit TFormdqts(QWidget* parent = nullptr);

    struct Tab {
        DueKind kind;
        QWidget* page = nullptr;
        QLineEdit* days = nullptr;       // Edit1 .. Edit8
        QComboBox* fleet = nullptr;      // 所属车队
        QComboBox* handled = nullptr;    // 是否处理
        QPushButton* query = nullptr;    // 查询
        QPushButton* exportButton = nullptr;
        QPushButton* back = nullptr;     // 返回
        QPushButton* handle = nullptr;   // 处理
        QPushButton* cancel = nullptr;   // 取消处理 (other-item tab only)
        DataGrid* grid = nullptr;
        Query list;
        ReadStatus read;                 // the list's reads
    };

    QTabWidget* pg1;
    Tab& tab(DueKind kind) { return m_tabs[size_t(kind)]; }

    // Makes the kind's tab the active page and runs its query (a slide-in click).
    void showKind(DueKind kind);
    // 查询, 处理 / 取消处理 and 导出Excel of a tab.
    void runQuery(DueKind kind);
    void handleRow(DueKind kind, bool handled);
    void exportList(DueKind kind);

private:
    void buildTab(DueKind kind, int number);
    void loadFleets(QComboBox* box);
    void onPageChanged(int index);

    std::array<Tab, 8> m_tabs;
    bool m_switching = false;
};

// The reminder timer's run: a slide-in for every kind with unhandled rows due within the
// look-ahead days; a click opens the reminder screen on that kind.
void ShowDueReminders(TFormmain* mainWindow);
// What a click on a slide-in does: closes the child windows and the slide-ins, then opens
// the reminder screen on the kind's tab and queries it.
void OpenDueReminderTab(DueKind kind);
