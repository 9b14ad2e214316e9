/*
 * Runs the dispatch dialog, the return dialog and the board of vehicle tiles from which both can
 * be opened. Each dialog is a MasterForm built from a FormSpec and then rearranged by its
 * constructor; its writeRecord passes the collected texts to Dispatch and returns a refusal or
 * nothing. The board keeps the plate in each tile's Qt::UserRole, and its menu actions read the
 * selected plate from there. After a dispatch, return or leave dialog closes, the board reloads
 * its tiles so that the pictures follow the states. The return dialog needs start() before exec().
 */
#include "transport/dispatchwindows.h"

#include "core/apppaths.h"
#include "core/ui/childwindows.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/helpers.h"
#include "core/ui/prompt.h"
#include "core/report/ui/reports.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/ui/slidein.h"
#include "core/ui/widgetkit.h"
#include "masterdata/lookupdialogs.h"
#include "records/leave.h"
#include "records/leavewindows.h"
#include "records/recordwindows.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

using Dispatch::kAvailable;
using Dispatch::kOut;

const QString kSheet = QStringLiteral("st");

// The cell beside a field of a form's grid, holding its ">>>" and notes.
QHBoxLayout* besideField(QGridLayout* grid, QWidget* field) {
    int row = 0, col = 0, rows = 0, cols = 0;
    // Counts on the form's grid placing the beside cell right after the field's cell. The result
    // is null when that cell is empty or holds something other than a horizontal layout, so
    // callers test it.
    grid->getItemPosition(grid->indexOf(field), &row, &col, &rows, &cols);
    QLayoutItem* item = grid->itemAtPosition(row, col + 1);
    return item ? qobject_cast<QHBoxLayout*>(item->layout()) : nullptr;
}

// Keeps each field's ">>>", time picker and note right beside the field (the cells of a
// column are as wide as its widest).
void packBesideCells(QGridLayout* grid) {
    // Columns run in threes, label, field and beside cell, so the beside cells are those with
    // index 2, 5, 8. The stretch takes the spare width and must come last: call this after pickers
    // and spacing have been added, or they land behind the stretch at the far edge.
    for (int i = 0; i < grid->count(); ++i)
        if (auto* beside = qobject_cast<QHBoxLayout*>(grid->itemAt(i)->layout())) {
            int row = 0, col = 0, rows = 0, cols = 0;
            grid->getItemPosition(i, &row, &col, &rows, &cols);
            if (col % 3 == 2) beside->addStretch();
        }
}

// Puts a time picker after its date field's ">>>", next in the Tab order too.
void timeBesideDate(MasterForm* form, QGridLayout* grid, const QString& dateColumn, QTimeEdit* picker) {
    if (QHBoxLayout* beside = besideField(grid, form->field(dateColumn))) beside->addWidget(picker);
    // The picker follows the date's pick button where there is one, else the date field itself,
    // because a widget created this late would otherwise come at the end of the Tab order.
    QWidget::setTabOrder(form->pickButton(dateColumn) ? static_cast<QWidget*>(form->pickButton(dateColumn))
                                                      : form->field(dateColumn),
                         picker);
}

FieldSpec custom(const QString& column, const QString& label, const QString& objectName, const QString& picker,
                 std::function<bool(MasterForm&)> pick) {
    FieldSpec f = Field(column, label, objectName, FieldSpec::Custom);
    f.pickerName = picker;
    f.pickWith = std::move(pick);
    return f;
}

FieldSpec withPicker(FieldSpec f, const QString& picker, const QString& next = {}) {
    f.pickerName = picker;
    f.pickNext = next;
    return f;
}

FormSpec dispatchForm() {
    FormSpec s;
    s.caption = QStringLiteral("出车登记");
    s.record.table = QStringLiteral("cl_ccdjb");
    // Wraps a member function of the dialog as the callback a field spec wants. The cast down from
    // MasterForm holds because this spec is given to the constructor of TFormccdj, whose own
    // functions are passed in.
    const auto self = [](bool (TFormccdj::*pick)()) {
        return [pick](MasterForm& f) { return (static_cast<TFormccdj&>(f).*pick)(); };
    };
    FieldSpec application = custom(QStringLiteral("sqdh"), QStringLiteral("申请单号"), QStringLiteral("Edit2"),
                                   QStringLiteral("BitBtn4"), self(&TFormccdj::pickApplication));
    application.hint = QStringLiteral("(可以不填)");
    FieldSpec odometer = NumberField(QStringLiteral("Cclc"), QStringLiteral("出车里程"), QStringLiteral("Edit10"));
    odometer.proposed = true;
    // The user's kind stands before the name on the row 用车人 (placed by the dialog).
    FieldSpec userKind =
        ComboField(QStringLiteral("yclx"), QStringLiteral("用车人"), QStringLiteral("ComboBox1"), {QStringLiteral("职员"), QStringLiteral("贵宾")});
    // Hidden while the form lays out its fields; the constructor puts the box in the row of Ycrxm
    // and shows it there.
    userKind.hidden = true;
    s.fields = {
        custom(QStringLiteral("cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit1"), QStringLiteral("BitBtn1"),
               self(&TFormccdj::pickVehicle)),
        application,
        withPicker(Field(QStringLiteral("Ycbm"), QStringLiteral("用车部门"), QStringLiteral("Edit3"), FieldSpec::Department),
                   QStringLiteral("BitBtn5")),
        DateField(QStringLiteral("Ccsj"), QStringLiteral("出车时间"), QStringLiteral("Edit4"), QStringLiteral("BitBtn3"),
                  QStringLiteral("dtp1")),
        userKind,
        custom(QStringLiteral("Ycrxm"), QStringLiteral("用车人"), QStringLiteral("Edit5"), QStringLiteral("BitBtn2"),
               self(&TFormccdj::pickUser)),
        Field(QStringLiteral("Sxry"), QStringLiteral("随行人员"), QStringLiteral("Edit6")),
        withPicker(Field(QStringLiteral("Jsrxm"), QStringLiteral("驾驶员"), QStringLiteral("Edit7"), FieldSpec::Driver),
                   QStringLiteral("BitBtn6")),
        Field(QStringLiteral("Toaddr"), QStringLiteral("目地的"), QStringLiteral("Edit8")),
        Field(QStringLiteral("Ccyy"), QStringLiteral("出车原因"), QStringLiteral("Edit9")),
        odometer,
        DateField(QStringLiteral("Yjhcsj"), QStringLiteral("预计回车时间"), QStringLiteral("Edit11"), QStringLiteral("BitBtn7"),
                  QStringLiteral("dtp2")),
        Field(QStringLiteral("Ccbz"), QStringLiteral("出车备注"), QStringLiteral("Edit12")),
        withPicker(Field(QStringLiteral("wldw"), QStringLiteral("到达公司"), QStringLiteral("Edit13"), FieldSpec::PartnerUnit),
                   QStringLiteral("BitBtn9"), QStringLiteral("Edit9")),
    };
    s.firstField = QStringLiteral("Edit1");
    // The chain goes by object names, so renaming a field above or a time picker in the
    // constructor means changing it here too.
    s.enterChain = {QStringLiteral("Edit1"),  QStringLiteral("Edit2"),  QStringLiteral("Edit3"),     QStringLiteral("Edit4"),
                    QStringLiteral("dtp1"),   QStringLiteral("ComboBox1"), QStringLiteral("Edit5"),  QStringLiteral("Edit6"),
                    QStringLiteral("Edit7"),  QStringLiteral("Edit8"),  QStringLiteral("Edit9"),     QStringLiteral("Edit10"),
                    QStringLiteral("Edit11"), QStringLiteral("dtp2"),   QStringLiteral("Edit12")};
    s.todayColumns = {QStringLiteral("Ccsj"), QStringLiteral("Yjhcsj")};
    s.clearCombos = false;   // the user kind stays for the next dispatch
    s.columnsPerRow = 1;     // the fields one under the other, in the order of the Enter key
    return s;
}

FormSpec returnForm() {
    FormSpec s;
    s.caption = QStringLiteral("回车登记");
    s.record.table = QStringLiteral("cl_ccdjb");
    FieldSpec plate = Field(QStringLiteral("cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit1"));
    plate.readOnly = true;   // the trip's vehicle: the save frees this one
    FieldSpec date = Field(QStringLiteral("Hcsj"), QStringLiteral("回车时间"), QStringLiteral("Edit2"));
    date.proposed = true;   // today
    s.fields = {plate, date};
    // The return odometer starts at the dispatch's; the distance, days and allowance are computed.
    const QStringList proposed = {QStringLiteral("Hclc"), QStringLiteral("Bcxc"), QStringLiteral("Ccts"), QStringLiteral("Glbt")};
    // Numbers run from Edit3 to Edit15 for the thirteen entries, and Edit16 and Edit17 are fixed
    // below. A further entry in ReturnNumbers would take the name Edit16 a second time, so those
    // names and the Enter chain would have to move as well.
    int edit = 3;
    for (const Dispatch::ReturnNumber& n : Dispatch::ReturnNumbers()) {
        FieldSpec f = NumberField(n.column, n.label, QStringLiteral("Edit%1").arg(edit++));
        f.proposed = proposed.contains(n.column);
        if (n.column == QStringLiteral("Yfsr")) f.hint = QStringLiteral("(输入收入用于计算利润)");
        if (n.column == QStringLiteral("Btbz")) f.hint = QStringLiteral("每公里");
        s.fields << f;
    }
    s.fields << Field(QStringLiteral("Tcwz"), QStringLiteral("停放位置"), QStringLiteral("Edit16"))
             << Field(QStringLiteral("Hcbz"), QStringLiteral("回车备注"), QStringLiteral("Edit17"));
    s.firstField = QStringLiteral("Edit2");
    s.enterChain = {QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("dtp1")};
    for (int i = 3; i <= 17; ++i) s.enterChain << QStringLiteral("Edit%1").arg(i);
    s.clearOnShow = false;   // preset by start()
    return s;
}

// Names the form's 保存 and 返回 as the dialog's controls are named.
void nameButtons(MasterForm* form, const QString& save, const QString& close) {
    form->saveButton()->setObjectName(save);
    form->closeButton()->setObjectName(close);
}

double numberOf(const MasterForm* form, const QString& column, bool* ok) {
    // An empty field gives ok = false although saving reads it as 0: while the clerk has cleared a
    // field to type anew, the computed fields keep their values instead of jumping to results for
    // 0.
    const QString text = form->text(column);
    double v = 0;
    *ok = !text.isEmpty() && Master::ParseNumberText(text, &v);
    return v;
}

}  // namespace

// ---------------------------------------------------------------- dispatch

TFormccdj::TFormccdj(QWidget* parent) : MasterForm(dispatchForm(), parent) {
    setObjectName(QStringLiteral("TFormccdj"));
    dtp1 = NamedTimeEdit(this, QStringLiteral("dtp1"));
    dtp2 = NamedTimeEdit(this, QStringLiteral("dtp2"));
    // The pickers are created after the base class has built its fields, so they are joined to the
    // same event handling by hand; eventFilter passes on to MasterForm what it does not treat
    // itself.
    dtp1->installEventFilter(this);
    dtp2->installEventFilter(this);
    auto* grid = static_cast<QGridLayout*>(m_fieldsPanel->layout());
    timeBesideDate(this, grid, QStringLiteral("Ccsj"), dtp1);
    timeBesideDate(this, grid, QStringLiteral("Yjhcsj"), dtp2);
    // 用车人: the kind, then the name.
    QWidget* kind = field(QStringLiteral("yclx"));
    QWidget* user = field(QStringLiteral("Ycrxm"));
    int row = 0, col = 0, rows = 0, cols = 0;
    grid->getItemPosition(grid->indexOf(user), &row, &col, &rows, &cols);
    // Taken out of its cell first so that the pair can occupy the same row and column. The
    // position has to be read before, as removeWidget ends the field's place in the grid.
    grid->removeWidget(user);
    auto* pair = new QHBoxLayout;
    pair->addWidget(kind);
    pair->addWidget(user, 1);
    grid->addLayout(pair, row, col);
    kind->show();
    packBesideCells(grid);
    nameButtons(this, QStringLiteral("spSkinButton2"), QStringLiteral("spSkinButton1"));
    QPushButton* print = addButton(QStringLiteral("打印"), QStringLiteral("spSkinButton3"));
    QPushButton* design = addButton(QStringLiteral("报表设计"), QStringLiteral("spSkinButton4"));
    connect(print, &QPushButton::clicked, this, [this] { Guarded([&] { printSheet(); }); });
    connect(design, &QPushButton::clicked, this, [this] { Reports::design(kSheet, this); });
    field(QStringLiteral("cphm"))->installEventFilter(this);
    field(QStringLiteral("Cclc"))->installEventFilter(this);
}

// The destination company outlives the clearing, so several dispatches to one company need it
// typed once. Both pickers are set to the present time, which goes with the dates named in
// todayColumns.
void TFormccdj::clearFields() {
    const QString company = text(QStringLiteral("wldw"));
    MasterForm::clearFields();
    setText(QStringLiteral("wldw"), company);
    const QTime now = QTime::currentTime();
    dtp1->setTime(now);
    dtp2->setTime(now);
}

Dispatch::Times TFormccdj::times() const { return {dtp1->time(), dtp2->time()}; }

std::optional<Master::Refusal> TFormccdj::writeRecord(const Master::Texts& texts, qint64* iid) {
    // The texts were collected before this call, so the 0 does not reach this save, which reads
    // the empty text as 0 itself; it is there for printSheet, which collects the fields again.
    if (text(QStringLiteral("Cclc")).isEmpty()) setText(QStringLiteral("Cclc"), QStringLiteral("0"));
    Dispatch::Saved saved;
    if (auto refusal = Dispatch::Save(texts, times(), &saved)) return refusal;
    CurrentFleet = saved.fleet;
    *iid = saved.iid;
    return std::nullopt;
}

void TFormccdj::afterWrite() {
    // printSheet takes its data from the form's fields, so the question comes before the base
    // class goes on to its own steps.
    if (Prompt::ask(QStringLiteral("出车登记保存成功，您是否要打印出车单据？"))) Guarded([&] { printSheet(); });
    m_presets.remove(QStringLiteral("cphm"));   // the next dispatch needs a plate of its own
    MasterForm::afterWrite();
}

void TFormccdj::afterAlreadySaved() {
    // Here too the plate must leave the presets, since this vehicle is already out and would be
    // refused next time.
    m_presets.remove(QStringLiteral("cphm"));
    MasterForm::afterAlreadySaved();
}

void TFormccdj::printSheet() {
    // After a refusal, such as a missing plate, no preview opens, so a row left in the buffer by
    // an earlier sheet is not printed.
    if (auto refusal = Dispatch::FillSheet(collect(), times())) {
        refuse(*refusal);
        return;
    }
    Reports::preview(kSheet, this);
}

bool TFormccdj::pickVehicle() {
    Query q;
    Lookups::LoadVehicles(q, Lookups::VehicleChoice::AllInScope);
    const bool picked = Lookups::Show(Lookups::Kind::Vehicle, q, this);
    if (picked) setText(QStringLiteral("cphm"), q.str(QStringLiteral("cphm")));
    if (!text(QStringLiteral("cphm")).isEmpty())
        setText(QStringLiteral("Cclc"), Dispatch::ReturnOdometer(text(QStringLiteral("cphm"))));
    return picked;
}

bool TFormccdj::pickApplication() {
    const auto row = Lookups::Pick(Lookups::Kind::Application, this);
    if (!row) return false;
    // On the left are the columns of the application, on the right the fields that take them. Each
    // field is overwritten even when the application's text is empty, so nothing of an earlier
    // choice remains mixed in.
    for (const auto& [from, to] : {std::pair{"sqdh", "sqdh"}, {"ycbm", "Ycbm"}, {"ycsy", "Ccyy"}, {"scrs", "Sxry"},
                                   {"todf", "Toaddr"}, {"ycrxm", "Ycrxm"}})
        setText(QString::fromLatin1(to), row->text(QString::fromLatin1(from)));
    const QDateTime use = row->value(QStringLiteral("ycsj")).toDateTime();
    // Date and time part ways here: the date goes into the field, the time into the picker. An
    // application without a valid time empties the date field and leaves the picker as it was.
    setText(QStringLiteral("Ccsj"), use.isValid() ? Fmt::date(use.date()) : QString());
    if (use.isValid()) dtp1->setTime(use.time());
    setText(QStringLiteral("yclx"), QStringLiteral("职员"));
    return true;
}

bool TFormccdj::pickUser() {
    const QString kind = text(QStringLiteral("yclx"));
    // The kind decides both the list and the column holding the name, xm for guests and ygxm for
    // employees; another text, even an empty one, leads to neither and ends with the warning.
    const bool guest = kind == QStringLiteral("贵宾");
    if (!guest && kind != QStringLiteral("职员")) {
        Prompt::warning(QStringLiteral("用车人不能为空！"));
        return false;
    }
    const auto row = Lookups::Pick(guest ? Lookups::Kind::Guest : Lookups::Kind::Employee, this);
    if (!row) return false;
    setText(QStringLiteral("Ycrxm"), row->text(guest ? QStringLiteral("xm") : QStringLiteral("ygxm")));
    return true;
}

bool TFormccdj::eventFilter(QObject* o, QEvent* e) {
    // The start odometer proposals: the last return's when the plate is left, the last
    // fuel fill's when the empty odometer field is entered.
    if (e->type() == QEvent::FocusOut && o == field(QStringLiteral("cphm")) && !text(QStringLiteral("cphm")).isEmpty())
        Guarded([&] { setText(QStringLiteral("Cclc"), Dispatch::ReturnOdometer(text(QStringLiteral("cphm")))); });
    // Follows from the step above: a vehicle with no sclcr and a sclc of 52000 has its odometer
    // field emptied when the plate is left, and 52000 appears on entering it. A value already
    // there is kept.
    if (e->type() == QEvent::FocusIn && o == field(QStringLiteral("Cclc")) && text(QStringLiteral("Cclc")).isEmpty() &&
        !text(QStringLiteral("cphm")).isEmpty())
        Guarded([&] {
            setText(QStringLiteral("Cclc"), Dispatch::FuelOdometer(text(QStringLiteral("cphm"))));
            // Proposed as the field takes the focus: typing replaces it (a click selects it on
            // its release, by the keyboard conventions).
            qobject_cast<QLineEdit*>(field(QStringLiteral("Cclc")))->selectAll();
        });
    return MasterForm::eventFilter(o, e);
}

// ---------------------------------------------------------------- return

TFormhcdj::TFormhcdj(QWidget* parent) : MasterForm(returnForm(), parent) {
    setObjectName(QStringLiteral("TFormhcdj"));
    dtp1 = NamedTimeEdit(this, QStringLiteral("dtp1"));
    dtp1->installEventFilter(this);
    auto* grid = static_cast<QGridLayout*>(m_fieldsPanel->layout());
    timeBesideDate(this, grid, QStringLiteral("Hcsj"), dtp1);
    // The expenses begin on a row of their own, under the line "以下为费用支出明细".
    int row = 0, col = 0, rows = 0, cols = 0;
    grid->getItemPosition(grid->indexOf(field(QStringLiteral("Btbz"))), &row, &col, &rows, &cols);
    QList<std::pair<QLayoutItem*, QList<int>>> below;
    // Goes backwards because takeAt shifts the indices of the items after i, which have been
    // visited already. Items from the row of Btbz on are set aside with their row raised by one:
    // with Btbz in row 4, rows 4 and 5 become 5 and 6, and row 4 is free for the dividing line.
    for (int i = grid->count() - 1; i >= 0; --i) {
        int r = 0, c = 0, rs = 0, cs = 0;
        grid->getItemPosition(i, &r, &c, &rs, &cs);
        if (r >= row) below.append({grid->takeAt(i), {r + 1, c, rs, cs}});
    }
    for (const auto& [item, at] : below) {
        // A nested layout lost its parent in takeAt, and addLayout gives it the grid again; a
        // widget item goes back as it is with addItem.
        if (QLayout* l = item->layout()) {
            grid->addLayout(l, at.at(0), at.at(1), at.at(2), at.at(3));
        } else {
            grid->addItem(item, at.at(0), at.at(1), at.at(2), at.at(3));
        }
    }
    auto* section = new QLabel(QStringLiteral("以下为费用支出明细"), this);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    auto* line = new QHBoxLayout;
    line->addWidget(section);
    line->addWidget(rule, 1);
    grid->addLayout(line, row, 0, 1, grid->columnCount());
    // "每公里" keeps its distance from the label of the next column.
    if (QHBoxLayout* beside = besideField(grid, field(QStringLiteral("Btbz")))) beside->addSpacing(16);
    packBesideCells(grid);
    nameButtons(this, QStringLiteral("spSkinButton1"), QStringLiteral("spSkinButton2"));
    QPushButton* fuel = addButton(QStringLiteral("加油记录录入"), QStringLiteral("BitBtn2"));
    fuel->setEnabled(bool(VehicleActions::addFuel));
    connect(fuel, &QPushButton::clicked, this, [this] { Guarded([&] { addFuel(); }); });
    const auto edit = [this](const QString& column) { return qobject_cast<QLineEdit*>(field(column)); };
    // These links form a chain: a new odometer writes Bcxc, whose change writes Glbt. Start 1000,
    // return 1250 and a rate of 0.5 give 250 and 125. Typing over Bcxc changes the allowance but
    // not the odometer, and the chain ends there, since Glbt and Ccts trigger nothing here.
    connect(edit(QStringLiteral("Hclc")), &QLineEdit::textChanged, this, [this] { computeDistance(); });
    connect(edit(QStringLiteral("Bcxc")), &QLineEdit::textChanged, this, [this] { computeAllowance(); });
    connect(edit(QStringLiteral("Btbz")), &QLineEdit::textChanged, this, [this] { computeAllowance(); });
    connect(dtp1, &QTimeEdit::timeChanged, this, [this] { computeDays(); });
    connect(edit(QStringLiteral("Hcsj")), &QLineEdit::textChanged, this, [this] { computeDays(); });
}

void TFormhcdj::start(const Dispatch::OpenTrip& trip) {
    // Must come first: setting Hclc below fires computeDistance, setting Hcsj fires computeDays,
    // and both read m_trip.
    m_trip = trip;
    DispatchNo = trip.number;
    DispatchRowId = trip.iid;
    DispatchDriver = trip.driver;
    DispatchStartOdometer = trip.startOdometer;
    clearFields();
    const QDateTime now = QDateTime::currentDateTime();
    setText(QStringLiteral("cphm"), trip.plate);
    setText(QStringLiteral("Hcsj"), Fmt::date(now.date()));
    setText(QStringLiteral("Hclc"), Fmt::number(trip.startOdometer));
    // Setting Hclc to the start value has just made the distance 0; it is blanked again until a
    // return odometer is typed.
    setText(QStringLiteral("Bcxc"), QString());
    {
        // Silenced so that the picker does not start computeDays; Ccts is written below in one go,
        // replacing what the change of Hcsj computed with the picker's former time.
        const QSignalBlocker quiet(dtp1);
        dtp1->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    }
    setText(QStringLiteral("Ccts"), trip.start.isValid() ? Fmt::number(Dispatch::DaysOut(trip.start, now)) : QString());
}

void TFormhcdj::computeDistance() {
    bool ok = false;
    const double back = numberOf(this, QStringLiteral("Hclc"), &ok);
    // The difference keeps its sign: a return odometer of 900 after a start of 1000 shows -100,
    // and SaveReturn refuses such a return.
    if (ok) setText(QStringLiteral("Bcxc"), Fmt::number(back - m_trip.startOdometer));
}

void TFormhcdj::computeAllowance() {
    bool distanceOk = false, rateOk = false;
    const double distance = numberOf(this, QStringLiteral("Bcxc"), &distanceOk);
    const double rate = numberOf(this, QStringLiteral("Btbz"), &rateOk);
    if (distanceOk && rateOk) setText(QStringLiteral("Glbt"), Fmt::number(RoundTo(2, rate * distance)));
}

void TFormhcdj::computeDays() {
    QDate date;
    // Without a dispatch time there is nothing to count from, and the field is left to the clerk;
    // a text that is no date leaves the last count in place.
    if (!m_trip.start.isValid() || !Fmt::parseDate(text(QStringLiteral("Hcsj")), &date)) return;
    setText(QStringLiteral("Ccts"), Fmt::number(Dispatch::DaysOut(m_trip.start, QDateTime(date, dtp1->time()))));
}

std::optional<Master::Refusal> TFormhcdj::writeRecord(const Master::Texts& texts, qint64*) {
    for (const Dispatch::ReturnNumber& n : Dispatch::ReturnNumbers())
        if (text(n.column).isEmpty()) setText(n.column, QStringLiteral("0"));
    QString fleet;
    if (auto refusal = Dispatch::SaveReturn(m_trip, texts, dtp1->time(), &fleet)) return refusal;
    CurrentFleet = fleet;
    return std::nullopt;
}

void TFormhcdj::afterWrite() {
    Prompt::info(QStringLiteral("保存成功！"));
    accept();
}

void TFormhcdj::afterAlreadySaved() { accept(); }

void TFormhcdj::addFuel() {
    if (!VehicleActions::addFuel) return;
    VehicleActions::addFuel(text(QStringLiteral("cphm")), this);
}

// ---------------------------------------------------------------- status board

namespace {

constexpr int kTileWidth = 110;   // the least width of a tile
constexpr int kTileMargin = 6;    // beside the caption, each side

// A tile of the board: the state picture, under it the whole plate (the tiles are made as wide
// as the widest plate), and under that the brand as far as the tile's width goes.
class BoardTile : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Uses the grid that loadThumbnails sets from the widest plate, less 4 pixels each way so
        // that neighbouring tiles do not touch.
        if (const auto* view = qobject_cast<const QListView*>(option.widget); view && view->gridSize().isValid())
            return view->gridSize() - QSize(4, 4);
        return QStyledItemDelegate::sizeHint(option, index);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        // Asked for before the text is cleared: the place of the picture depends on whether a text
        // is shown with it, and the lines below are set from its bottom edge.
        const QRect picture = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, view);
        const QString plate = index.data(Qt::UserRole).toString().trimmed();
        // Undoes Board::Caption: for plate ABC123 the caption "ABC123 Brand" is cut after 6
        // characters, and trimming removes the blank.
        const QString brand = opt.text.mid(plate.size()).trimmed();
        opt.text.clear();
        // Without text the style paints just background, frame and picture, leaving both lines to
        // the code below.
        opt.features &= ~QStyleOptionViewItem::HasDisplay;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, view);
        const QFontMetrics fm(opt.font);
        const QRect lines(opt.rect.left() + kTileMargin, picture.bottom() + 3, opt.rect.width() - 2 * kTileMargin,
                          fm.height());
        p->save();
        p->setFont(opt.font);
        p->setPen(opt.palette.color(QPalette::Text));
        p->drawText(lines, int(Qt::AlignHCenter | Qt::AlignTop), plate);
        p->drawText(lines.translated(0, fm.height()), int(Qt::AlignHCenter | Qt::AlignTop),
                    fm.elidedText(brand, Qt::ElideRight, lines.width()));
        p->restore();
    }
};

}  // namespace

TFormftgl::TFormftgl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFormftgl"));
    setWindowTitle(QStringLiteral("车辆状态管理信息"));
    auto* outer = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("操作员可以在车辆图标上用左键双击鼠标,进行日常处理"), this);
    outer->addWidget(hint);

    auto* filters = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* row = new QHBoxLayout(filters);
    Edit2 = NamedEdit(filters, QStringLiteral("Edit2"));
    const auto combo = [filters](const char* name) {
        auto* c = new QComboBox(filters);
        c->setObjectName(QString::fromLatin1(name));
        c->setMinimumContentsLength(8);
        return c;
    };
    cb1 = combo("cb1");
    // The entries are the words stored in dqzt, because loadThumbnails passes the chosen text
    // straight into the query.
    cb1->addItems({Board::kAll, kAvailable, kOut, Dispatch::kInRepair, Dispatch::kOther});
    cb2 = combo("cb2");
    cb3 = combo("cb3");
    cb4 = combo("cb4");
    for (const auto& [label, w] : {std::pair<const char*, QWidget*>{"车牌号", Edit2}, {"状态", cb1}, {"品牌", cb2},
                                   {"型号", cb3}, {"车队", cb4}}) {
        row->addWidget(new QLabel(QString::fromUtf8(label), filters));
        row->addWidget(w);
    }
    QPushButton* search = NamedButton(filters, QStringLiteral("spSkinButton1"), QStringLiteral("分类查询"));
    QPushButton* refresh = NamedButton(filters, QStringLiteral("spSkinButton3"), QStringLiteral("刷新"));
    QPushButton* back = NamedButton(filters, QStringLiteral("spSkinButton13"), QStringLiteral("返回"));
    row->addWidget(search);
    row->addWidget(refresh);
    row->addWidget(back);
    row->addStretch();
    outer->addWidget(filters);
    connect(search, &QPushButton::clicked, this, [this] { Guarded([&] { loadThumbnails(true); }); });
    connect(refresh, &QPushButton::clicked, this, [this] { Guarded([&] { loadThumbnails(true); }); });
    connect(back, &QPushButton::clicked, this, &QWidget::close);

    ImageEnMView1 = new QListWidget(this);
    ImageEnMView1->setObjectName(QStringLiteral("ImageEnMView1"));
    ImageEnMView1->setToolTip(QStringLiteral("双击可以进行日常处理"));
    ImageEnMView1->setViewMode(QListView::IconMode);
    ImageEnMView1->setIconSize(QSize(50, 50));
    ImageEnMView1->setGridSize(QSize(kTileWidth, 84));
    ImageEnMView1->setItemDelegate(new BoardTile(ImageEnMView1));
    ImageEnMView1->setMovement(QListView::Static);
    ImageEnMView1->setResizeMode(QListView::Adjust);
    ImageEnMView1->setWrapping(true);
    ImageEnMView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ImageEnMView1->setStyleSheet(QStringLiteral(
        "QListWidget { background: rgb(240, 202, 166); }"
        "QListWidget::item { border: 2px solid white; color: black; background: transparent; }"
        "QListWidget::item:selected { border: 2px solid rgb(0, 255, 0); }"));
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // not see the double click.
    ImageEnMView1->viewport()->installEventFilter(this);
    outer->addWidget(ImageEnMView1, 1);
    connect(ImageEnMView1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Guarded([&] { showInfo(item->data(Qt::UserRole).toString()); }); });

    pop1 = new QMenu(this);
    pop1->setObjectName(QStringLiteral("pop1"));
    struct Entry {
        const char* name;
        const char* caption;
        bool shown;
        void (TFormftgl::*run)();
        bool available;
    };
    // An entry with shown set to false keeps its action under its name but out of sight. Whether
    // it is available is read once here, so the functions in VehicleActions must be set before the
    // board is built.
    const Entry entries[] = {
        {"N12", "车辆运输管理", true, &TFormftgl::openTransport, bool(VehicleActions::transportWindow)},
        {"N6", "维修登记", false, &TFormftgl::addRepair, bool(VehicleActions::addRepair)},
        {"N4", "加油登记", false, &TFormftgl::addFuel, bool(VehicleActions::addFuel)},
        {"N9", "规费管理", false, &TFormftgl::addFee, true},
        {"N11", "病事假记录", true, &TFormftgl::addLeave, true},
        {"N1", "出车登记", true, &TFormftgl::dispatchVehicle, true},
        {"N2", "回车登记", true, &TFormftgl::returnVehicle, true},
    };
    for (const Entry& e : entries) {
        QAction* a = pop1->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromLatin1(e.name));
        a->setVisible(e.shown);
        a->setEnabled(e.available);
        // The member pointer is copied into the handler because the entries array ends with the
        // constructor.
        connect(a, &QAction::triggered, this, [this, run = e.run] {
            // Every entry works on the chosen vehicle, and on none when none is chosen.
            if (!selectedPlate().isEmpty()) Guarded([&] { (this->*run)(); });
        });
    }
}

void TFormftgl::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_loaded) return;
    // Set before the reading, so a failure is not repeated at each later show; 刷新 loads the tiles
    // again.
    m_loaded = true;
    Guarded([&] {
        // The choices are read once; when that fails, each box reads its own at its next use.
        std::optional<Board::Choices> read;
        // Guarded on its own, so that a failure here still lets the boxes get their fallback and
        // the tiles load.
        Guarded([&] { read = Board::FilterChoices(); });
        for (const auto& [box, pick] : {std::pair{cb2, &Board::Choices::brands}, {cb3, &Board::Choices::models}}) {
            if (read)
                box->addItems((*read).*pick);
            else
                // (a structured binding is captured through an initialiser: clang refuses it by name)
                FillOnUse(box, [combo = box, member = pick] {
                    const QStringList items = Board::FilterChoices().*member;
                    combo->clear();
                    combo->addItems(items);
                });
        }
        if (read)
            ScopeFleetCombo(cb4, read->fleets, kAllFleets);
        else
            FillFleetCombo(cb4, [] { return Board::FilterChoices().fleets; }, kAllFleets);
        loadThumbnails(false);
    });
}

QIcon TFormftgl::pictureOf(const QString& state) {
    // The icons are kept by file name, so states without a picture of their own share one. A file
    // is read once per window; a picture exchanged on disk shows in a new window.
    const QString file = Board::PictureFile(state);
    auto found = m_pictures.constFind(file);
    if (found != m_pictures.constEnd()) return *found;
    // The program folder's own picture of the state when there is one, else the program's.
    QPixmap picture(AppPaths::filePath(file));
    if (picture.isNull()) picture = QPixmap(QStringLiteral(":/") + file);
    if (picture.isNull()) {   // a missing picture: a plain tile with the state's first character
        picture = QPixmap(50, 50);
        picture.fill(Qt::lightGray);
        QPainter p(&picture);
        // Index 8 is the first character after "backpic/": for "backpic/出车.bmp" it draws 出.
        p.drawText(picture.rect(), Qt::AlignCenter, file.mid(8, 1));
    }
    return *m_pictures.insert(file, QIcon(picture));
}

void TFormftgl::loadThumbnails(bool showInfo) {
    // Read before clear() below, which drops the selection; the plate is looked for again among
    // the new tiles. When the query fails before that, the old tiles stay.
    const QString chosen = selectedPlate();
    Board::Filters f;
    f.plate = Edit2->text();
    f.state = cb1->currentText();
    f.brand = cb2->currentText();
    f.model = cb3->currentText();
    f.fleet = cb4->currentText();
    Query q;
    Board::LoadVehicles(q, f);
    ImageEnMView1->clear();
    const QFontMetrics fm(ImageEnMView1->font());
    int widest = kTileWidth;
    for (q.first(); !q.eof(); q.next()) {
        const QString plate = q.str(QStringLiteral("cphm"));
        // Adds 6 pixels of margin on each side and 8 to spare: a plate 100 pixels wide asks for
        // 120, while one of 80 asks for 100 and leaves the minimum of 110.
        widest = std::max(widest, fm.horizontalAdvance(plate.trimmed()) + 2 * kTileMargin + 8);
        auto* item = new QListWidgetItem(pictureOf(q.str(QStringLiteral("dqzt"))),
                                         Board::Caption(plate, q.str(QStringLiteral("clpp"))), ImageEnMView1);
        item->setData(Qt::UserRole, plate);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    // Every plate whole: the tiles take the widest one's width (the brand gives way).
    ImageEnMView1->setGridSize(QSize(widest, 58 + 2 * fm.height() + 8));
    if (chosen.isEmpty()) return;
    if (showInfo) {
        // Selects the tile and opens the information window, as a click would; the loop below
        // restores the selection silently. A plate that no longer meets the filter stays
        // unselected either way.
        choose(chosen);
        return;
    }
    for (int i = 0; i < ImageEnMView1->count(); ++i)
        if (ImageEnMView1->item(i)->data(Qt::UserRole).toString() == chosen) ImageEnMView1->setCurrentRow(i);
}

QString TFormftgl::selectedPlate() const {
    const QList<QListWidgetItem*> items = ImageEnMView1->selectedItems();
    return items.isEmpty() ? QString() : items.first()->data(Qt::UserRole).toString();
}

bool TFormftgl::choose(const QString& plate) {
    for (int i = 0; i < ImageEnMView1->count(); ++i) {
        if (ImageEnMView1->item(i)->data(Qt::UserRole).toString() != plate) continue;
        ImageEnMView1->setCurrentRow(i);
        // setCurrentRow does not emit itemClicked, so the window is opened here by hand.
        showInfo(plate);
        return true;
    }
    return false;
}

void TFormftgl::showInfo(const QString& plate) {
    // The former window closes first, so a vehicle without information does not leave another's on
    // screen.
    SlideIn::closeAll();
    const auto info = Board::InfoOf(plate);
    if (!info) return;
    SlideIn::Options o;
    o.width = 140;
    o.height = 220;
    o.textAlign = Qt::AlignLeft | Qt::AlignTop;
    o.timeoutMs = 7000;
    o.fitText = true;   // a vehicle that is out has eleven lines: all of them show
    SlideIn::show(info->title, info->text, o);
}

bool TFormftgl::eventFilter(QObject* o, QEvent* e) {
    if (o == ImageEnMView1->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        // On a tile, the press before the double click has already selected it, so the menu acts
        // on the vehicle under the pointer.
        pop1->popup(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TFormftgl::openTransport() {
    if (!VehicleActions::transportWindow) return;
    CloseChildWindowsKeepStatus();
    ChildWindows::show(QStringLiteral("TFormclysgl"), VehicleActions::transportWindow);
}

void TFormftgl::addRepair() {
    if (VehicleActions::addRepair) VehicleActions::addRepair(selectedPlate(), this);
}

void TFormftgl::addFuel() {
    SlideIn::closeAll();
    if (VehicleActions::addFuel) VehicleActions::addFuel(selectedPlate(), this);
}

void TFormftgl::addFee() {
    SlideIn::closeAll();
    AddFeeForVehicle(selectedPlate(), this);
}

void TFormftgl::addLeave() {
    const QString plate = selectedPlate();
    if (!Leave::VehicleAvailable(plate)) {
        Prompt::warning(Leave::kNotAvailable);
        return;
    }
    SlideIn::closeAll();
    AddLeaveForVehicle(plate, this);
    loadThumbnails(false);
}

void TFormftgl::dispatchVehicle() {
    const QString plate = selectedPlate();
    // An early answer for the operator; Save repeats the test in its update, because the state can
    // change while the dialog is open.
    if (!Dispatch::VehicleIn(plate, kAvailable)) {
        Prompt::warning(Dispatch::kNotAvailable);
        return;
    }
    CloseChildWindowsKeepStatus();
    SlideIn::closeAll();
    {
        TFormccdj dialog(this);
        dialog.preset(QStringLiteral("cphm"), plate);
        dialog.exec();
    }
    loadThumbnails(false);
}

void TFormftgl::returnVehicle() {
    const QString plate = selectedPlate();
    // Both must hold: the vehicle is marked out and has a dispatch row. If it is marked out
    // although its dispatches are returned, TripToReturn gives the latest one, and saving that
    // again frees the vehicle.
    const auto trip = Dispatch::VehicleIn(plate, kOut) ? Dispatch::TripToReturn(plate) : std::nullopt;
    if (!trip) {
        Prompt::warning(Dispatch::kNotOut);
        return;
    }
    SlideIn::closeAll();
    {
        TFormhcdj dialog(this);
        // Fills the form before it is shown; clearOnShow is false in returnForm so that showing it
        // keeps these values.
        dialog.start(*trip);
        dialog.exec();
    }
    loadThumbnails(false);
}
