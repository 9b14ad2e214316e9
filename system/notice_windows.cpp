#include "system/notice_windows.h"

#include "core/datagrid.h"
#include "core/datepicker.h"
#include "core/export.h"
#include "core/formats.h"
#include "core/guard.h"
#include "system/notices.h"
#include "core/prompt.h"
#include "core/textlimits.h"
#include "core/widgetkit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    return NamedButton(parent, QString::fromLatin1(name), caption);
}

void fillSenders(QComboBox* box) {
    box->clear();
    box->addItems(NoticeSenders());
    box->setCurrentIndex(-1);
    box->setCurrentText(QString());
}

}  // namespace

NoticeDialog::NoticeDialog(TFormgbtzcx* list, bool editing) : QDialog(list), m_list(list), m_editing(editing) {
    setObjectName(editing ? QStringLiteral("TFormxgtz") : QStringLiteral("TFormxztz"));
    setWindowTitle(editing ? QStringLiteral("修改通知") : QStringLiteral("新增通知"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    LimitToColumn(Edit1, QStringLiteral("cl_gbb"), QStringLiteral("bz1"));
    LimitToColumn(ComboBox1->lineEdit(), QStringLiteral("cl_gbb"), QStringLiteral("fjr"));
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("保存"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("取消"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("通知标题"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("通知内容"), this), 1, 0, Qt::AlignTop);
    grid->addWidget(Memo1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("发件人"), this), 2, 0);
    grid->addWidget(ComboBox1, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 3, 0, 1, 2);
    resize(460, 340);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([&] { save(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    Guarded([&] { fillSenders(ComboBox1); });
    if (editing) {
        const Query& q = list->qgbtzcx;
        m_iid = q.integer(QStringLiteral("iid"));
        Edit1->setText(q.str(QStringLiteral("bz1")));
        Memo1->setPlainText(q.str(QStringLiteral("gbnr")));
        ComboBox1->setCurrentText(q.str(QStringLiteral("fjr")));
    }
}

void NoticeDialog::save() {
    const Notice n{Edit1->text(), Memo1->toPlainText(), ComboBox1->currentText()};
    const QString missing = CheckNotice(n);
    if (!missing.isEmpty()) {
        Prompt::warning(missing);
        return;
    }
    if (m_editing) {
        UpdateNotice(m_iid, n);
        accept();
        m_list->refresh();
        return;
    }
    AddNotice(n);
    m_list->refresh();
    Edit1->clear();
    Memo1->clear();
    ComboBox1->setCurrentText(QString());
    Edit1->setFocus();
}

TFormgbtzcx::TFormgbtzcx(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFormgbtzcx"));
    setWindowTitle(QStringLiteral("通知查询"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint));
    resize(900, 560);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setMinimumWidth(100);
    QPushButton* date1 = AttachDatePicker(Edit2, QStringLiteral("BitBtn8"), Edit3);
    QPushButton* date2 = AttachDatePicker(Edit3, QStringLiteral("BitBtn9"), ComboBox1);
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("查询"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("新增"));
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("修改或阅读"));
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("删除"));
    BitBtn5 = button(this, "BitBtn5", QStringLiteral("导出Excel"));
    BitBtn6 = button(this, "BitBtn6", QStringLiteral("清空"));
    BitBtn7 = button(this, "BitBtn7", QStringLiteral("退出"));

    DBGrid1 = new DataGrid(this, QStringLiteral("DBGrid1"),
                           {{QStringLiteral("bz1"), QStringLiteral("标题"), 200},
                            {QStringLiteral("gbnr"), QStringLiteral("通知内容"), 360},
                            {QStringLiteral("rq"), QStringLiteral("时间"), 140},
                            {QStringLiteral("fjr"), QStringLiteral("发件人"), 90}});
    DBGrid1->setQuery(&qgbtzcx);

    const CountBar counted = MakeCountBar(this, QStringLiteral("记录数："), QStringLiteral("StatusBar1"),
                                          QStringLiteral("countLabel"));
    auto* status = counted.bar;
    countLabel = counted.count;

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("输入通知标题"), this));
    filters->addWidget(Edit1);
    filters->addWidget(new QLabel(QStringLiteral("(支持模糊查询)"), this));
    filters->addWidget(new QLabel(QStringLiteral("通知发布日期从"), this));
    filters->addWidget(Edit2);
    filters->addWidget(date1);
    filters->addWidget(new QLabel(QStringLiteral("到"), this));
    filters->addWidget(Edit3);
    filters->addWidget(date2);
    filters->addWidget(new QLabel(QStringLiteral("发布人"), this));
    filters->addWidget(ComboBox1);
    filters->addStretch();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(buttons);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(status);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([&] { runQuery(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Guarded([&] { addNotice(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { Guarded([&] { editNotice(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { Guarded([&] { deleteNotice(); }); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { Guarded([&] { exportList(); }); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { Guarded([&] { clearAll(); }); });
    connect(BitBtn7, &QPushButton::clicked, this, &QWidget::close);

    // Show: the last 30 days in the date fields, every notice in the list.
    const QDate today = QDate::currentDate();
    Edit2->setText(Fmt::date(today.addDays(-30)));
    Edit3->setText(Fmt::date(today));
    Guarded([&] {
        OpenAllNotices(qgbtzcx);
        DBGrid1->reload();
        countLabel->setText(QString::number(qgbtzcx.rowCount()));
        fillSenders(ComboBox1);
    });
}

void TFormgbtzcx::runQuery() {
    OpenNotices(qgbtzcx, {Edit1->text(), Edit2->text(), Edit3->text(), ComboBox1->currentText()});
    DBGrid1->reload();
    countLabel->setText(QString::number(qgbtzcx.rowCount()));
}

void TFormgbtzcx::refresh() {
    if (qgbtzcx.text().isEmpty()) return;
    qgbtzcx.reopen();
    DBGrid1->reload();
    countLabel->setText(QString::number(qgbtzcx.rowCount()));
}

void TFormgbtzcx::addNotice() {
    TFormxztz dlg(this);
    dlg.exec();
}

void TFormgbtzcx::editNotice() {
    if (!qgbtzcx.isOpen() || qgbtzcx.isEmpty() || qgbtzcx.eof()) return;
    TFormxgtz dlg(this);
    dlg.exec();
}

void TFormgbtzcx::deleteNotice() {
    if (!qgbtzcx.isOpen() || qgbtzcx.isEmpty() || qgbtzcx.eof()) return;
    if (!Prompt::ask(QStringLiteral("您确定要删除此条记录吗？"))) return;
    DeleteNotice(qgbtzcx.integer(QStringLiteral("iid")));
    refresh();
}

void TFormgbtzcx::exportList() {
    if (!qgbtzcx.isOpen() || qgbtzcx.isEmpty()) return;
    ExportGridToExcelOle(DBGrid1);
}

void TFormgbtzcx::clearAll() {
    if (!qgbtzcx.isOpen() || qgbtzcx.isEmpty()) return;
    if (!Prompt::ask(QStringLiteral("您确定要清空所有通知数据吗？"))) return;
    DeleteAllNotices();
    refresh();
}
