/*
 * Provides the leave dialogs, the leave list and the leave statistics window. The dialogs show
 * each date-time as a date field with a time picker beside it; filling splits the stored value,
 * and collecting joins the two again before the rules in Leave check and write them. Deletes from
 * the list also go through Leave, so the vehicle state follows the leave. The statistics window
 * closes ended leave in its date range before it lists, which makes its finished flags current.
 */
#include "records/leavewindows.h"

#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/report/reportforms.h"
#include "core/ui/widgetkit.h"
#include "records/leave.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGridLayout>
#include <QTimeEdit>

namespace {

// Layout shared by the add and edit dialogs. The column names must match those of Leave::Record(),
// which supplies the checks and the columns written. The pickNext values lead from one field to
// the next in the same sequence as enterChain, so a new field has to be worked into both.
FormSpec leaveForm(bool edit) {
    FormSpec s;
    s.caption = edit ? QStringLiteral("修改病事假") : QStringLiteral("新增病事假");
    FieldSpec driver = Field(QStringLiteral("Jsrxm"), QStringLiteral("驾驶员"), QStringLiteral("Edit1"), FieldSpec::Driver);
    driver.pickNext = QStringLiteral("Edit2");
    FieldSpec plate = VehicleField(QStringLiteral("Cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit2"));
    plate.pickNext = QStringLiteral("Edit3");
    FieldSpec kind = Field(QStringLiteral("Sjmc"), QStringLiteral("事假说明"), QStringLiteral("Edit3"), FieldSpec::CodeName);
    kind.pickNext = QStringLiteral("Edit4");
    s.fields = {driver,
                plate,
                kind,
                DateField(QStringLiteral("Kssj"), QStringLiteral("开始时间"), QStringLiteral("Edit4"), {}, QStringLiteral("Edit5")),
                DateField(QStringLiteral("Jssj"), QStringLiteral("结束时间"), QStringLiteral("Edit5"), {}, QStringLiteral("Edit6")),
                Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit6"))};
    s.record = Leave::Record();
    s.isEdit = edit;
    s.firstField = QStringLiteral("Edit1");
    s.enterChain = {QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("Edit3"),
                    QStringLiteral("Edit4"), QStringLiteral("Edit5"), QStringLiteral("Edit6")};
    // Just for new leave; in the edit dialog the stored dates are to be shown.
    if (!edit) s.todayColumns = {QStringLiteral("Kssj"), QStringLiteral("Jssj")};
    return s;
}

// The date part of a date-time cell into the field, its time into the picker.
void splitInto(MasterForm* form, const QString& column, QTimeEdit* time, const QVariant& value) {
    const QDateTime dt = value.toDateTime();
    form->setText(column, dt.isValid() ? Fmt::date(dt.date()) : QString());
    // A cell without a valid date-time leaves the field empty and the picker at 00:00, so no time
    // stays behind from a record shown earlier.
    time->setTime(dt.isValid() ? dt.time() : QTime(0, 0));
}

// `next` is the position of another box in the same window's list. The closing date is 2 in the
// leave list but 3 in the statistics, where the fleet box comes before the dates.
SearchBoxSpec dateBox(const QString& label, const QString& name, int next = -1) {
    SearchBoxSpec b{label, name, SearchBoxSpec::Date};
    b.pickNext = next;
    return b;
}

ListWindowSpec leaveList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("病事假查询");
    s.table = Tables::RecordTable(QStringLiteral("cl_bsjb"), QStringLiteral("drq"));
    // The dialogs reload the leave registered in the last 390 days.
    Tables::LimitToDateWindow(s.table.reload, QStringLiteral("drq"), 390);
    s.boxes = {{QStringLiteral("车牌号"), QStringLiteral("Edit1")}, dateBox(QStringLiteral("日期从"), QStringLiteral("Edit2"), 2),
               dateBox(QStringLiteral("到"), QStringLiteral("Edit3"))};
    s.columns = Columns({{"Jsrxm", "驾驶员"}, {"Cphm", "车牌号码"}, {"Sjmc", "事假说明"}, {"Kssj", "事假开始时间"},
                         {"Jssj", "事假结束时间"}, {"bz", "备注"}, {"sscd", "所属车队"}, {"czy", "操作员"}});
    s.closeCaption = QStringLiteral("返回");
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plate;
    // Deleting by way of Leave::Delete, rather than straight from the table, frees the vehicle of
    // an open leave in the same transaction. The row handed over must contain iid.
    s.deleteOrder = {
        Master::DeleteRun([](const Master::Values& row) { Leave::Delete(row.value(QStringLiteral("iid")).toLongLong()); })};
    s.addForm = [](QWidget* owner) { return new TFormxzbsj(owner); };
    s.editForm = [](QWidget* owner) { return new TFormxgbsj(owner); };
    return s;
}

ListWindowSpec statisticsList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("病事假统计");
    s.table.table = QStringLiteral("cl_bsjb");
    s.table.search.head = QStringLiteral("select * from cl_bsjb where 1=1 ");
    // The piece numbers are positions in s.boxes below. Both dates filter on drq, the day of
    // registration, not on the start or end of the leave: a leave registered on 30 April for 2 May
    // is missing from a range that starts on 1 May.
    s.table.search.pieces = {Search::PlatePiece(0), Search::FleetPiece(1), Search::DateFrom(2, QStringLiteral("drq")),
                             Search::DateTo(3, QStringLiteral("drq"))};
    s.table.search.tail = QStringLiteral(" order by cphm ");
    s.boxes = {{QStringLiteral("车牌号码"), QStringLiteral("Edit1")},
               {QStringLiteral("所属车队"), QStringLiteral("cbsscd"), SearchBoxSpec::Fleet},
               dateBox(QStringLiteral("费用日期从"), QStringLiteral("Edit2"), 3),
               dateBox(QStringLiteral("到"), QStringLiteral("Edit3"))};
    s.columns = Columns({{"cphm", "车牌号"}, {"Jsrxm", "驾驶员"}, {"Sjmc", "假期类别"}, {"Kssj", "开始时间"},
                         {"Jssj", "结束时间"}, {"wjbz", "完假标志"}, {"bz", "备注"}});
    s.buttons = ListWindowSpec::Search | ListWindowSpec::Export | ListWindowSpec::Close;
    s.closeCaption = QStringLiteral("返回");
    s.countLabel = QStringLiteral("总记录条数：");
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    return s;
}

}  // namespace

// ---------------------------------------------------------------- dialogs

LeaveForm::LeaveForm(bool edit, QWidget* parent) : MasterForm(leaveForm(edit), parent) {
    DateTimePicker1 = NamedTimeEdit(this, QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = NamedTimeEdit(this, QStringLiteral("DateTimePicker2"));
    // Each time picker right beside its date field (after its ">>>"), next in the Tab order.
    auto* grid = qobject_cast<QGridLayout*>(m_fieldsPanel->layout());
    for (const auto& [column, picker] : {std::pair{QStringLiteral("Kssj"), DateTimePicker1},
                                        std::pair{QStringLiteral("Jssj"), DateTimePicker2}}) {
        // The date field's place is looked up in the grid instead of being fixed, so the pickers
        // follow when fields are added or reordered in leaveForm.
        QWidget* date = field(column);
        int row = 0, col = 0, rows = 0, cols = 0;
        grid->getItemPosition(grid->indexOf(date), &row, &col, &rows, &cols);
        QLayoutItem* beside = grid->itemAtPosition(row, col + 1);
        // If the next grid cell holds a horizontal layout, the picker joins it: with the pick
        // button at index 0 it goes in at 1, and without a button it goes to the front.
        if (auto* cell = beside ? qobject_cast<QHBoxLayout*>(beside->layout()) : nullptr) {
            cell->insertWidget(pickButton(column) ? cell->indexOf(pickButton(column)) + 1 : 0, picker);
        } else {
            auto* pair = new QHBoxLayout;
            // With no such layout, the date field is taken out of the grid first, because a widget
            // can sit in just one layout. The new pair then takes over its cell with the same row
            // and column span, and the stretch of 1 gives spare width to the date.
            grid->removeWidget(date);
            pair->addWidget(date, 1);
            pair->addWidget(picker);
            grid->addLayout(pair, row, col, rows, cols);
        }
        QWidget::setTabOrder(pickButton(column) ? static_cast<QWidget*>(pickButton(column)) : date, picker);
    }
}

void LeaveForm::fill(const Query& row) {
    // The base class fills the fields first; splitInto then replaces the text of the two time
    // columns with the bare date and moves the time into the picker. In reverse order the base
    // fill would overwrite the split text.
    MasterForm::fill(row);
    splitInto(this, QStringLiteral("Kssj"), DateTimePicker1, row.value(QStringLiteral("Kssj")));
    splitInto(this, QStringLiteral("Jssj"), DateTimePicker2, row.value(QStringLiteral("Jssj")));
}

void LeaveForm::clearFields() {
    MasterForm::clearFields();
    // One reading of the clock serves both pickers. With the same date in both fields, start and
    // end are then exactly equal, which CheckLeave accepts; two separate readings could differ.
    const QTime now = QTime::currentTime();
    DateTimePicker1->setTime(now);
    DateTimePicker2->setTime(now);
}

// The base class supplies the texts of the fields, which hold bare dates for Kssj and Jssj. Both
// are replaced here by date plus picker time, so the checks and the write see the full value.
// Without this step the time chosen in a picker would be lost.
Master::Texts LeaveForm::collect() const {
    Master::Texts t = MasterForm::collect();
    t.insert(QStringLiteral("Kssj"), Leave::WithTime(text(QStringLiteral("Kssj")), DateTimePicker1->time()));
    t.insert(QStringLiteral("Jssj"), Leave::WithTime(text(QStringLiteral("Jssj")), DateTimePicker2->time()));
    return t;
}

// A refusal is returned to the caller with nothing written. `iid` is filled for a new leave; an
// edit leaves it alone, as the row is already known through rowId().
std::optional<Master::Refusal> LeaveForm::writeRecord(const Master::Texts& texts, qint64* iid) {
    if (editing()) return Leave::Edit(texts, rowId());
    return Leave::Add(texts, iid);
}

void LeaveForm::afterWrite() {
    // A plate handed over by the status board serves the first leave only.
    m_presets.remove(QStringLiteral("cphm"));
    MasterForm::afterWrite();
}

TFormbsjcx::TFormbsjcx(QWidget* parent) : MasterListWindow(leaveList(), parent) {
    setObjectName(QStringLiteral("TFormbsjcx"));
}

// Returns false when the vehicle's state does not allow leave, and true once the dialog has been
// shown, even if the user cancelled it. A caller that must react to an actual save does so through
// afterSave. exec() blocks, so the dialog can live on the stack.
bool AddLeaveForVehicle(const QString& plate, QWidget* owner, std::function<void()> afterSave) {
    if (!Leave::VehicleAvailable(plate)) {
        Prompt::warning(Leave::kNotAvailable);
        return false;
    }
    TFormxzbsj form(owner);
    form.preset(QStringLiteral("Cphm"), plate);
    form.setAfterSave(std::move(afterSave));
    form.exec();
    return true;
}

// ---------------------------------------------------------------- statistics

TFormbsjtj::TFormbsjtj(QWidget* parent) : MasterListWindow(statisticsList(), parent) {
    setObjectName(QStringLiteral("TFormbsjtj"));
    QPushButton* preview = addButton(QStringLiteral("打印预览"), QStringLiteral("BitBtn2"), button(ListWindowSpec::Export));
    connect(preview, &QPushButton::clicked, this, [this] { Guarded([&] { onPreview(); }); });
}

void TFormbsjtj::loadAll() {
    // Marking comes before listing so that the rows are read with their new flag: an open leave
    // that ended yesterday and was registered within the range appears with wjbz "是". The plate
    // and fleet boxes do not narrow the marking; it covers every vehicle in the date range.
    workBeforeListing([&] { Leave::MarkFinished(box(2)->text(), box(3)->text()); });
    MasterListWindow::loadAll();
}

void TFormbsjtj::onSearch() {
    // Repeated for each search because the dates may have been changed since the list was loaded,
    // which brings other leave into the range.
    workBeforeListing([&] { Leave::MarkFinished(box(2)->text(), box(3)->text()); });
    MasterListWindow::onSearch();
}

void TFormbsjtj::onPreview() {
    // The form prints the rows already loaded, so a list that is not open or has no rows gives no
    // preview.
    if (!m_list.isOpen() || m_list.isEmpty()) return;
    FixedForms::preview(FixedForms::leaveStatistics(), m_list, this);
}
