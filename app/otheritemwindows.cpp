/*
 * Provides the list of other reminder items and the dialog that adds or edits one. The list owns
 * the query qtcx; its grid, the row count and the edit and delete actions all work on that query's
 * rows. The dialog is prepared by reset for a new item, or by reset and then fillFrom for an
 * existing one, and m_iid decides which kind of save follows. After a save the dialog calls
 * onSaved, through which the list runs its query again. Storage and checks are left to the
 * functions in app/otheritems.h.
 */
#include "app/otheritemwindows.h"

#include "app/otheritems.h"
#include "core/datagrid.h"
#include "core/datepicker.h"
#include "core/export.h"
#include "core/formats.h"
#include "core/guard.h"
#include "core/numbering.h"
#include "core/prompt.h"
#include "core/textlimits.h"
#include "core/widgetkit.h"
#include "masterdata/lookupdialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

QLineEdit* edit(QWidget* parent, const char* name) { return NamedEdit(parent, QString::fromLatin1(name)); }

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    return NamedButton(parent, QString::fromLatin1(name), caption);
}

}  // namespace

// ---- dialog ----

TFormxzqt::TFormxzqt(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormxzqt"));
    setWindowTitle(QStringLiteral("编辑其它项目提醒"));
    // The title bar gets no close button, so the dialog is left through its own buttons or the
    // Escape key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Edit1 = edit(this, "Edit1");
    Edit3 = edit(this, "Edit3");
    Edit7 = edit(this, "Edit7");
    Edit2 = edit(this, "Edit2");
    Edit9 = edit(this, "Edit9");
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Names outside the list may be typed; they are saved like the others but get no proposed due
    // date.
    ComboBox1->setEditable(true);
    ComboBox1->addItems(OtherItemNames());
    // These are the same three columns whose length CheckOtherItem tests on saving.
    LimitToColumn(Edit1, QStringLiteral("x_qttxb"), QStringLiteral("cphm"));
    LimitToColumn(ComboBox1->lineEdit(), QStringLiteral("x_qttxb"), QStringLiteral("xmmc"));
    LimitToColumn(Edit9, QStringLiteral("x_qttxb"), QStringLiteral("bzsm"));
    BitBtn5 = button(this, "BitBtn5", QStringLiteral(">>>"));
    BitBtn6 = button(this, "BitBtn6", QStringLiteral(">>>"));
    // This hidden field carries the document number from reset or fillFrom to save.
    edjh = edit(this, "edjh");
    edjh->setReadOnly(true);
    edjh->hide();
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("保存"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("返回"));
    // A hidden button that does nothing but run reset.
    ini = button(this, "ini", QStringLiteral("ini"));
    ini->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("车牌号码"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(BitBtn6, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("项目名称"), this), 1, 0);
    grid->addWidget(ComboBox1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("办理日期"), this), 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(AttachDatePicker(Edit3, QStringLiteral("BitBtn3"), Edit7), 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("经手人"), this), 3, 0);
    grid->addWidget(Edit7, 3, 1);
    grid->addWidget(BitBtn5, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("到期日期"), this), 4, 0);
    grid->addWidget(Edit2, 4, 1);
    grid->addWidget(AttachDatePicker(Edit2, QStringLiteral("BitBtn4"), Edit9), 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("  备注"), this), 5, 0);
    grid->addWidget(Edit9, 5, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 6, 0, 1, 3);
    grid->addWidget(edjh, 7, 0);
    grid->addWidget(ini, 7, 1);

    // Connected only after the list has been filled, so filling it proposes nothing. Both signals
    // also fire when code sets the fields, which is why reset and fillFrom depend on their order.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { proposeDueDate(); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { proposeDueDate(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([&] { save(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn5, &QPushButton::clicked, this, [this] { Guarded([&] { pickHandler(); }); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { Guarded([&] { pickVehicle(); }); });
    connect(ini, &QPushButton::clicked, this, [this] { Guarded([&] { reset(); }); });
}

// Without a proposal the due date stays untouched. With one it is replaced, even if it was typed
// by hand, so a different date has to be entered after the name and the date of handling.
void TFormxzqt::proposeDueDate() {
    if (const auto due = OtherItemDefaultDue(ComboBox1->currentText(), Edit3->text())) Edit2->setText(*due);
}

void TFormxzqt::pickHandler() {
    const auto picked = Lookups::Pick(Lookups::Kind::Employee, this);
    // Cancelling the choice leaves the field and the focus as they were.
    if (!picked) return;
    Edit7->setText(picked->text(QStringLiteral("ygxm")));
    Edit2->setFocus();
}

void TFormxzqt::pickVehicle() {
    const auto picked = Lookups::Pick(Lookups::Kind::Vehicle, this);
    if (picked) Edit1->setText(picked->text(QStringLiteral("cphm")));
}

// Returns the dialog to the state for a new item. The name is emptied before today's date is set,
// so the change of date finds no name, proposes nothing and leaves the due date blank.
void TFormxzqt::reset() {
    m_iid = 0;
    // Fetched for each new item; save passes it on to SaveOtherItem.
    edjh->setText(NewOtherReminderNo());
    Edit1->clear();
    ComboBox1->setCurrentText(QString());
    Edit2->clear();
    Edit7->clear();
    Edit9->clear();
    Edit3->setText(Fmt::date(QDate::currentDate()));
}

void TFormxzqt::fillFrom(const Query& row) {
    // An id other than 0 makes the next save an update.
    m_iid = row.integer(QStringLiteral("iid"));
    Edit1->setText(row.str(QStringLiteral("cphm")));
    ComboBox1->setCurrentText(row.str(QStringLiteral("xmmc")));
    Edit3->setText(Fmt::date(row.date(QStringLiteral("blrq"))));
    Edit7->setText(row.str(QStringLiteral("czy")));
    // Must come after the name and the date of handling, because setting those proposes a due
    // date. Take 二级维护 handled on 1 January of a common year with a stored due date of 1 March: the
    // fields above first put 1 May here, and this line brings 1 March back.
    Edit2->setText(Fmt::date(row.date(QStringLiteral("dqrq"))));
    Edit9->setText(row.str(QStringLiteral("bzsm")));
    edjh->setText(row.str(QStringLiteral("djh")));
}

void TFormxzqt::save() {
    OtherItem item;
    item.iid = m_iid;
    item.djh = edjh->text();
    item.cphm = Edit1->text();
    item.xmmc = ComboBox1->currentText();
    item.blrq = Edit3->text();
    item.dqrq = Edit2->text();
    item.bzsm = Edit9->text();
    // The check returns a message for the first problem only. The dialog then stays open with its
    // input, so the user can correct it and save again.
    const QString missing = CheckOtherItem(item);
    if (!missing.isEmpty()) {
        Prompt::warning(missing);
        return;
    }
    // If this throws, the lines below do not run: the list is not refreshed and the input is not
    // cleared.
    SaveOtherItem(item);
    // The callback is optional. It runs before the message appears, so the list behind the dialog
    // already shows the saved item.
    if (onSaved) onSaved();
    // An edit closes the dialog, while a new item falls through to reset and leaves it open for
    // the next one. The test must come before reset, which sets m_iid to 0.
    if (m_iid != 0) {
        Prompt::info(QStringLiteral("修改成功"));
        accept();
        return;
    }
    reset();
    Prompt::info(QStringLiteral("新增保存成功"));
}

// ---- list ----

TFormqtgl::TFormqtgl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFormqtgl"));
    setWindowTitle(QStringLiteral("其它项目提醒管理"));
    // Takes away the minimise and maximise buttons and leaves the other window flags alone.
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint));
    resize(900, 560);

    Edit1 = edit(this, "Edit1");
    Edit2 = edit(this, "Edit2");
    Edit3 = edit(this, "Edit3");
    BitBtn1 = button(this, "BitBtn1", QStringLiteral(">>>"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral(">>>"));
    AttachDatePicker(Edit2, BitBtn1, Edit3);
    AttachDatePicker(Edit3, BitBtn2);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The first entry is selected at the start and must stay the same text that OpenOtherItems
    // treats as no filter. The other five are compared exactly with the stored names, so they have
    // to agree with those the dialog offers. Items with a name typed by hand appear only under 所有.
    ComboBox1->addItems({QStringLiteral("所有"), QStringLiteral("二级维护"), QStringLiteral("一级评定"),
                         QStringLiteral("道路运输证"), QStringLiteral("车辆行驶证"), QStringLiteral("罐体检测")});
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("查询"));
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("新增"));
    BitBtn5 = button(this, "BitBtn5", QStringLiteral("修改"));
    BitBtn6 = button(this, "BitBtn6", QStringLiteral("删除"));
    BitBtn7 = button(this, "BitBtn7", QStringLiteral("导出Excel"));
    BitBtn8 = button(this, "BitBtn8", QStringLiteral("返回"));

    DBGrid1 = new DataGrid(this, QStringLiteral("DBGrid1"),
                           {{QStringLiteral("Cphm"), QStringLiteral("车牌号"), 90},
                            {QStringLiteral("xmmc"), QStringLiteral("项目名称"), 110},
                            {QStringLiteral("blrq"), QStringLiteral("办理日期"), 90},
                            {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 160},
                            {QStringLiteral("sscd"), QStringLiteral("所属车队"), 90},
                            {QStringLiteral("dqrq"), QStringLiteral("到期日期"), 90},
                            {QStringLiteral("czy"), QStringLiteral("操作员"), 80}});
    // The grid works on the member query itself and keeps no query of its own, so it has to be
    // reloaded after each opening.
    DBGrid1->setQuery(&qtcx);

    const CountBar counted = MakeCountBar(this, QStringLiteral("记录数："), QStringLiteral("StatusBar1"),
                                          QStringLiteral("countLabel"));
    auto* status = counted.bar;
    countLabel = counted.count;

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("车牌号"), this));
    filters->addWidget(Edit1);
    filters->addWidget(new QLabel(QStringLiteral("   日期从"), this));
    filters->addWidget(Edit2);
    filters->addWidget(BitBtn1);
    filters->addWidget(new QLabel(QStringLiteral("到"), this));
    filters->addWidget(Edit3);
    filters->addWidget(BitBtn2);
    filters->addWidget(new QLabel(QStringLiteral("项目名称"), this));
    filters->addWidget(ComboBox1);
    filters->addStretch();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7, BitBtn8}) buttons->addWidget(b);
    auto* hint = new QLabel(QStringLiteral("提示：请先点击新增按钮！"), this);
    hint->setStyleSheet(QStringLiteral("color: red"));
    buttons->addWidget(hint);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(buttons);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(status);

    connect(BitBtn3, &QPushButton::clicked, this, [this] { Guarded([&] { runQuery(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { Guarded([&] { addItem(); }); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { Guarded([&] { editItem(); }); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { Guarded([&] { deleteItem(); }); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { Guarded([&] { exportList(); }); });
    connect(BitBtn8, &QPushButton::clicked, this, &QWidget::close);

    // Show: the last 360 days, queried at once.
    const QDate today = QDate::currentDate();
    // With the plate empty and 所有 selected, only these two dates limit the first query. The lower
    // one is 360 days back, so items handled before it appear only after the range is changed.
    Edit2->setText(Fmt::date(today.addDays(-360)));
    Edit3->setText(Fmt::date(today));
    // Goes through Guarded like the button handlers, because the query runs while the window is
    // still being constructed.
    Guarded([&] { runQuery(); });
}

// The query is opened first, then the grid reloads from it and the count is read. All filters are
// taken from the fields as they stand, so a refresh after a save also applies a filter that was
// changed but not yet searched.
void TFormqtgl::runQuery() {
    OpenOtherItems(qtcx, {Edit1->text(), Edit2->text(), Edit3->text(), ComboBox1->currentText()});
    DBGrid1->reload();
    countLabel->setText(QString::number(qtcx.rowCount()));
}

// The dialog stays open after each saved item, so onSaved may run several times before exec
// returns. The callback may hold this window because exec blocks until the dialog is done.
void TFormqtgl::addItem() {
    TFormxzqt dlg(this);
    dlg.onSaved = [this] { runQuery(); };
    dlg.reset();
    dlg.exec();
}

void TFormqtgl::editItem() {
    // There must be a current row to edit; with no query, no rows or a cursor past the end, the
    // button does nothing.
    if (!qtcx.isOpen() || qtcx.isEmpty() || qtcx.eof()) return;
    TFormxzqt dlg(this);
    dlg.onSaved = [this] { runQuery(); };
    dlg.reset();
    // The values are copied into the dialog's fields, so it does not need the row any more when
    // onSaved reopens the query. Being called after reset, this replaces the blank id and the new
    // number with those of the record.
    dlg.fillFrom(qtcx);
    dlg.exec();
}

void TFormqtgl::deleteItem() {
    // The same condition as for editing, since the id and the number are read from the current
    // row.
    if (!qtcx.isOpen() || qtcx.isEmpty() || qtcx.eof()) return;
    if (!Prompt::ask(QStringLiteral("您确定要删除") + qtcx.str(QStringLiteral("cphm")) + QStringLiteral("记录吗？")))
        return;
    // Both keys come from the same row, as DeleteOtherItem needs one for the record and the other
    // for its due row. The query then runs again, because the open result still contains the
    // deleted item.
    DeleteOtherItem(qtcx.integer(QStringLiteral("iid")), qtcx.str(QStringLiteral("djh")));
    runQuery();
}

void TFormqtgl::exportList() {
    // The current row does not matter for an export, so the cursor is not tested as it is for
    // editing and deleting.
    if (!qtcx.isOpen() || qtcx.isEmpty()) return;
    ExportGridToExcelOle(DBGrid1);
}
