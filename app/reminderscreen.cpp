#include "app/reminderscreen.h"

#include "app/mainwindow.h"
#include "core/childwindows.h"
#include "core/datagrid.h"
#include "core/export.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/prompt.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/slidein.h"
#include "core/widgetkit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kClassName = QStringLiteral("TFormdqts");

GridColumn col(const char* field, const char* title, int width = 90, int flags = 0) {
    return {QString::fromUtf8(field), QString::fromUtf8(title), width, flags};
}

QList<GridColumn> columnsOf(DueKind kind) {
    switch (kind) {
    case DueKind::Insurance:
        return {col("sfcl", "处理否", 50), col("Cphm", "车牌号"), col("tbdh", "保单号", 110), col("Tbrq", "投保日期"),
                col("bxzl", "保险种类"), col("bxgs", "保险公司名称", 120), col("bxje", "投保金额"), col("Jsr", "经手人"),
                col("bz", "备注", 120), col("Dqrq", "到期日期"), col("sscd", "所属车队")};
    case DueKind::Maintenance:
        return {col("Sfcl", "处理否", 50), col("cphm", "车牌号"), col("byrq", "保养日期"), col("bylb", "保养名称"),
                col("Wbje", "金额"), col("Xlc", "", 60, Col::Hidden), col("Bylc", "保养里程"),
                col("Xcbylc", "下次保养里程"), col("Bz", "备注", 120), col("xcbyrq", "下次保养日期"), col("Jsr", "经手人"),
                col("sscd", "所属车队")};
    case DueKind::Fee:
        return {col("sfcl", "处理否", 50), col("Cphm", "车牌号码"), col("Fymc", "费用名称"), col("Jfrq", "交费日期"),
                col("xcjfrq", "到期日期"), col("fyje", "交费金额"), col("Sfdw", "收费单位", 110), col("Jffs", "交费方式"),
                col("jfzq", "交费周期"), col("Jsr", "经手人"), col("Bz", "备注", 120), col("sscd", "所属车队")};
    case DueKind::Licence:
        return {col("Sfcl", "处理否", 50), col("Jsybh", "驾驶证号", 140), col("Jsyxm", "驾驶员姓名"),
                col("Nsrq", "年审到期日期", 100), col("Sjhm", "手机号码", 110), col("sscd", "所属车队")};
    case DueKind::Inspection:
        return {col("sfcl", "处理否", 50), col("cphm", "车牌号"), col("Njrq", "年检日期"), col("Njh", "年检号", 110),
                col("njje", "年检金额"), col("xcnjrq", "到期日期"), col("Cgsmc", "车管所名称", 110), col("bz", "备注", 120),
                col("Jsr", "经手人"), col("sscd", "所属车队")};
    case DueKind::SecondMaintenance:
        return {col("sfcl", "是否处理", 60), col("dqrq", "到期日期"), col("cphm", "车牌号"), col("yyzh", "运营证号", 110),
                col("fzrq", "发证日期"), col("ywrq1", "一维日期1"), col("ewrq1", "二维日期1"), col("dprq1", "等评日期1"),
                col("ywrq2", "一维日期2"), col("ewrq2", "二维日期2"), col("dprq2", "等评日期2"), col("ywrq3", "一维日期3"),
                col("ewrq3", "二维日期3"), col("dprq3", "等评日期3"), col("czy", "操作员"), col("bzsm", "备注", 120),
                col("sscd", "所属车队")};
    case DueKind::Affiliation:
        return {col("sfcl", "处理否", 50), col("cphm", "车牌号"), col("czxm", "车主姓名"), col("sfzh", "身份证号", 140),
                col("drq", "办理日期"), col("dqrq", "到期日期"), col("xmmc", "项目名称", 110), col("je", "金额"),
                col("bz", "备注", 120), col("sscd", "所属车队")};
    case DueKind::Other:
        return {col("sfcl", "处理否", 50), col("Cphm", "车牌号"), col("xmmc", "项目名称", 110), col("sscd", "所属车队"),
                col("blrq", "办理日期"), col("dqrq", "到期日期")};
    }
    return {};
}

// Object names of a tab's controls, in the order of the tabs.
struct TabNames {
    int query, handle, exportButton, back, grid;
};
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

    for (const DueKindInfo& k : DueKinds()) buildTab(k.kind, int(k.kind) + 1);

    // Show: fleets, the operator's fleet scope, the handled boxes and the days.
    const bool allFleets = SessionFleet == kAllFleets;
    for (Tab& t : m_tabs) {
        loadFleets(t.fleet);
        t.fleet->setCurrentText(allFleets ? kAllFleets : SessionFleet);
        t.fleet->setEnabled(allFleets);
        t.handled->setCurrentText(QStringLiteral("否"));
        t.days->setText(t.kind == DueKind::Other ? QString() : Settings().str_tqs);
    }
    pg1->setCurrentIndex(0);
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
    if (kind != DueKind::SecondMaintenance && kind != DueKind::Affiliation) InstallNumericFilter(t.days);
    t.fleet = new QComboBox(group);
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

    t.grid = new DataGrid(t.page, QStringLiteral("DBGrid%1").arg(names.grid), columnsOf(kind));
    t.grid->setQuery(&t.list);
    if (info.redHandled) {
        t.grid->setRowColor([](const Query& q, int r) {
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
    const QString shown = box->currentText();
    Query q;
    q.sql(QStringLiteral("select * from cl_sscdb order by iid")).open();
    box->clear();
    for (q.first(); !q.eof(); q.next()) box->addItem(q.str(QStringLiteral("sscd")));
    box->setCurrentText(shown);
}

void TFormdqts::showKind(DueKind kind) {
    m_switching = true;
    pg1->setCurrentWidget(tab(kind).page);
    m_switching = false;
    runQuery(kind);
}

void TFormdqts::onPageChanged(int index) {
    if (m_switching || index < 0 || index >= int(m_tabs.size())) return;
    Tab& t = m_tabs[size_t(index)];
    switch (t.kind) {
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
    OpenDueList(t.list, kind, DueCutOff(*days), t.fleet->currentText(), t.handled->currentText());
    t.grid->reload();
}

void TFormdqts::handleRow(DueKind kind, bool handled) {
    Tab& t = tab(kind);
    if (!t.list.isOpen() || t.list.isEmpty() || t.list.eof()) return;
    if (!Prompt::ask(DueHandleQuestion(kind, t.list, !handled))) return;
    SetDueHandled(kind, t.list.integer(QStringLiteral("iid")), handled);
    t.list.reopen();
    t.grid->reload();
}

void TFormdqts::exportList(DueKind kind) {
    Tab& t = tab(kind);
    if (!t.list.isOpen() || t.list.isEmpty()) return;
    ExportGridToExcelOle(t.grid);
}

void OpenDueReminderTab(DueKind kind) {
    CloseChildWindows();
    SlideIn::closeAll();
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
        const DueKind kind = n.kind;
        options.onClick = [kind] { OpenDueReminderTab(kind); };
        SlideIn* w = SlideIn::show(n.title, n.text, options);
        w->setObjectName(n.name);
    });
}
