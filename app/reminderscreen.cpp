/*
 * Builds the reminder window from the registered due kinds and runs its tabs. The value of a
 * DueKind ties everything together: it picks the slot in m_tabs, the control numbers and, plus
 * one, the tab number. A query reads the tab's boxes, opens the tab's list through OpenDueList and
 * reloads the grid; handling a row writes its flag and reads the list again. The slide-ins lead
 * here as well: a click clears the other windows, opens the screen and queries the tab of its
 * kind.
 */
#include "app/reminderscreen.h"

#include "app/mainwindow.h"
#include "core/ui/childwindows.h"
#include "core/ui/datagrid.h"
#include "core/ui/export.h"
#include "core/ui/guard.h"
#include "core/helpers.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/ui/slidein.h"
#include "core/ui/widgetkit.h"
#include "masterdata/mastertables.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Both the window's object name and the key by which ChildWindows finds and opens it.
const QString kClassName = QStringLiteral("TFormdqts");

// The grid columns follow the order in which the kind registered them; a hidden one stays in the
// list and only carries the Hidden flag.
QList<GridColumn> columnsOf(const DueKindInfo& kind) {
    QList<GridColumn> out;
    for (const DueColumn& c : kind.columns) out.append({c.field, c.title, c.width, c.hidden ? int(Col::Hidden) : 0});
    return out;
}

// Object names of a tab's controls, in the order of the tabs.
struct TabNames {
    // The numbers that follow "BitBtn" for the four buttons and "DBGrid" for the grid.
    int query, handle, exportButton, back, grid;
};
// Read at tab number minus one. The first row gives BitBtn1 for the query, BitBtn4 for handling,
// BitBtn2 for the export, BitBtn3 for going back, and DBGrid1. A new kind needs a row here and a
// slot in m_tabs.
const TabNames kNames[] = {
    {1, 4, 2, 3, 1}, {5, 8, 6, 7, 2}, {9, 12, 10, 11, 3}, {13, 16, 14, 15, 4},
    {17, 20, 18, 19, 5}, {28, 31, 29, 30, 6}, {23, 26, 24, 25, 7}, {33, 36, 34, 35, 8},
};

QString btn(int n) { return QStringLiteral("BitBtn%1").arg(n); }

}  // namespace

TFormdqts::TFormdqts(QWidget* parent) : QWidget(parent) {
    setObjectName(kClassName);
    setWindowTitle(QStringLiteral("到期提示信息"));
    resize(1000, 600);

    pg1 = new QTabWidget(this);
    pg1->setObjectName(QStringLiteral("pg1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pg1);

    // Pages are added in the order of the list, but onPageChanged takes the page index as the slot
    // in m_tabs, so the kinds have to be registered in the order of their enum values.
    for (const DueKindInfo& k : DueKinds()) buildTab(k.kind, int(k.kind) + 1);

    // Show: fleets, the operator's fleet scope, the handled boxes and the days.
    const bool allFleets = SessionFleet == kAllFleets;
    // This runs over all eight slots, so each kind must have been built above; the widget pointers
    // of an unbuilt slot are null.
    for (Tab& t : m_tabs) {
        loadFleets(t.fleet);
        // An operator bound to one fleet gets that fleet in a locked box, so the list query cannot
        // be pointed at another one.
        t.fleet->setCurrentText(allFleets ? kAllFleets : SessionFleet);
        t.fleet->setEnabled(allFleets);
        t.handled->setCurrentText(QStringLiteral("否"));
        // The other-item tab starts with an empty box, which runQuery turns into 0; the rest start
        // with the look-ahead from the settings.
        t.days->setText(t.kind == DueKind::Other ? QString() : Settings().str_tqs);
    }
    pg1->setCurrentIndex(0);
    // Connected last, because adding the first page already emits currentChanged and would start a
    // query while the tabs are being built.
    connect(pg1, &QTabWidget::currentChanged, this, [this](int i) { Guarded([&] { onPageChanged(i); }); });
}

void TFormdqts::buildTab(DueKind kind, int number) {
    const DueKindInfo& info = dueKindInfo(kind);
    const TabNames& names = kNames[number - 1];
    Tab& t = m_tabs[size_t(kind)];
    t.kind = kind;
    t.page = new QWidget;
    t.page->setObjectName(QStringLiteral("TabSheet%1").arg(number));

    auto* group = new QGroupBox(QStringLiteral("查询条件"), t.page);
    t.days = new QLineEdit(group);
    t.days->setObjectName(QStringLiteral("Edit%1").arg(number));
    t.days->setMaximumWidth(50);
    // These two kinds take free text, so runQuery can meet something that is no number: second
    // maintenance then falls back to 0, while affiliation raises the input error.
    if (kind != DueKind::SecondMaintenance && kind != DueKind::Affiliation) InstallNumericFilter(t.days);
    t.fleet = new QComboBox(group);
    // Two combo boxes per tab: tab 3 has ComboBox5 for the fleet and ComboBox6 for the handled
    // state.
    t.fleet->setObjectName(QStringLiteral("ComboBox%1").arg(2 * number - 1));
    t.fleet->setEditable(true);
    t.fleet->setMinimumWidth(120);
    t.handled = new QComboBox(group);
    t.handled->setObjectName(QStringLiteral("ComboBox%1").arg(2 * number));
    t.handled->setEditable(true);
    t.handled->addItems({QStringLiteral("是"), QStringLiteral("否")});
    t.query = new QPushButton(QStringLiteral("查询"), group);
    t.query->setObjectName(btn(names.query));
    t.exportButton = new QPushButton(QStringLiteral("导出Excel"), group);
    t.exportButton->setObjectName(btn(names.exportButton));
    t.back = new QPushButton(QStringLiteral("返回"), group);
    t.back->setObjectName(btn(names.back));
    t.handle = new QPushButton(QStringLiteral("处理"), group);
    t.handle->setObjectName(btn(names.handle));

    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("提前"), group));
    row->addWidget(t.days);
    row->addWidget(new QLabel(QStringLiteral("天到期提醒"), group));
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("所属车队"), group));
    row->addWidget(t.fleet);
    row->addWidget(new QLabel(QStringLiteral("是否处理"), group));
    row->addWidget(t.handled);
    row->addWidget(t.query);
    row->addWidget(t.exportButton);
    row->addWidget(t.back);
    row->addWidget(t.handle);
    if (kind == DueKind::Other) {
        t.cancel = new QPushButton(QStringLiteral("取消处理"), group);
        t.cancel->setObjectName(btn(37));
        row->addWidget(t.cancel);
        connect(t.cancel, &QPushButton::clicked, this, [this, kind] { Guarded([&] { handleRow(kind, false); }); });
    }
    row->addStretch();

    t.grid = new DataGrid(t.page, QStringLiteral("DBGrid%1").arg(names.grid), columnsOf(info));
    // The list is a member of the tab's slot in a fixed array, so its address does not change
    // while the window exists.
    t.grid->setQuery(&t.list);
    t.read.addGrid(t.grid);
    if (info.redHandled) {
        t.grid->setRowColor([](const Query& q, int r) {
            // A result without the column sfcl gives a negative index, and its rows are then drawn
            // in black.
            const int f = q.fieldIndex(QStringLiteral("sfcl"));
            return f >= 0 && q.valueAt(r, f).toString() == QStringLiteral("是") ? QColor(Qt::red) : QColor(Qt::black);
        });
    }

    auto* pageLayout = new QVBoxLayout(t.page);
    pageLayout->addWidget(group);
    pageLayout->addWidget(t.grid, 1);
    pg1->addTab(t.page, info.tab);

    connect(t.query, &QPushButton::clicked, this, [this, kind] { Guarded([&] { runQuery(kind); }); });
    connect(t.handle, &QPushButton::clicked, this, [this, kind] { Guarded([&] { handleRow(kind, true); }); });
    connect(t.exportButton, &QPushButton::clicked, this, [this, kind] { Guarded([&] { exportList(kind); }); });
    connect(t.back, &QPushButton::clicked, this, &QWidget::close);
}

void TFormdqts::loadFleets(QComboBox* box) {
    // Clearing the box drops its text as well, so the text is kept and put back. As the box is
    // editable, a fleet no longer in the list stays shown.
    const QString shown = box->currentText();
    const QStringList fleets = Tables::FleetNames();
    box->clear();
    box->addItems(fleets);
    box->setCurrentText(shown);
}

void TFormdqts::showKind(DueKind kind) {
    // Changing the page emits currentChanged at once. The flag makes onPageChanged ignore it, or
    // the two tabs that query on entry would be read twice.
    m_switching = true;
    pg1->setCurrentWidget(tab(kind).page);
    m_switching = false;
    runQuery(kind);
}

void TFormdqts::onPageChanged(int index) {
    if (m_switching || index < 0 || index >= int(m_tabs.size())) return;
    Tab& t = m_tabs[size_t(index)];
    switch (t.kind) {
    // Entering one of these two tabs puts the handled box back to 否 and queries anew. The fee tab
    // only refreshes its fleet names, and the others keep what they last showed.
    case DueKind::Other:
    case DueKind::SecondMaintenance:
        t.handled->setCurrentText(QStringLiteral("否"));
        runQuery(t.kind);
        break;
    case DueKind::Fee:
        loadFleets(t.fleet);
        break;
    default:
        break;
    }
}

void TFormdqts::runQuery(DueKind kind) {
    Tab& t = tab(kind);
    if (t.days->text().isEmpty()) t.days->setText(QStringLiteral("0"));
    std::optional<int> days = ParseDays(t.days->text());
    if (!days) {
        if (kind != DueKind::SecondMaintenance)
            throw InputError{QStringLiteral("“%1”不是有效的整数！").arg(t.days->text())};
        t.days->setText(QStringLiteral("0"));
        days = 0;
    }
    t.read.run([&] {
        // The cut-off is taken from the current date at each query, so a window left open past
        // midnight moves on by a day.
        OpenDueList(t.list, kind, DueCutOff(*days), t.fleet->currentText(), t.handled->currentText());
        t.grid->reload();
    });
}

void TFormdqts::handleRow(DueKind kind, bool handled) {
    Tab& t = tab(kind);
    if (!t.list.isOpen() || t.list.isEmpty() || t.list.eof()) return;
    // The question takes a cancel flag, the opposite of handled. Any answer but yes leaves the row
    // as it is.
    if (!Prompt::ask(DueHandleQuestion(kind, t.list, !handled))) return;
    SetDueHandled(kind, t.list.integer(QStringLiteral("iid")), handled);
    t.read.run([&] {
        // Read again so that the new flag shows; with the handled box at 否, a row just handled no
        // longer meets the list's condition.
        t.list.reopen();
        t.grid->reload();
    });
}

void TFormdqts::exportList(DueKind kind) {
    Tab& t = tab(kind);
    if (!t.list.isOpen() || t.list.isEmpty()) return;
    ExportGridToExcelOle(t.grid);
}

void OpenDueReminderTab(DueKind kind) {
    CloseChildWindows();
    SlideIn::closeAll();
    // If a reminder window is still there after the closing above, it is left alone and the click
    // does nothing more.
    if (ChildWindows::find(kClassName)) return;
    auto* screen = ChildWindows::open(kClassName, [] { return new TFormdqts; });
    if (screen) screen->showKind(kind);
}

void ShowDueReminders(TFormmain*) {
    RunDueReminders(Settings(), QDate::currentDate(), [](const DueNotice& n) {
        SlideIn::Options options;
        options.width = 400;
        options.height = 300;
        options.textAlign = Qt::AlignLeft | Qt::AlignTop;
        options.timeoutMs = 0;   // stays until clicked or closed
        // Copied out because the notice is a local of the loop in RunDueReminders and is gone by
        // the time of a click.
        const DueKind kind = n.kind;
        options.onClick = [kind] { OpenDueReminderTab(kind); };
        SlideIn* w = SlideIn::show(n.title, n.text, options);
        w->setObjectName(n.name);
    });
}
