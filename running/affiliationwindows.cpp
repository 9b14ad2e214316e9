/*
 * Builds the window for affiliated vehicles, with one tab for the fees and one for the project
 * names, and the dialogs opened from them. The spec functions describe fields, search boxes,
 * columns and buttons as data, which MasterForm and MasterListWindow turn into widgets. The
 * dialogs pass the typed texts to Affiliation, which checks and stores them, and hand its refusal
 * back to the base class. One fee dialog serves both adding and editing.
 */
#include "running/affiliationwindows.h"

#include "core/formats.h"
#include "core/ui/prompt.h"
#include "running/affiliation.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Takes the spec by value and returns the changed copy, so it can wrap a field directly inside the
// field list; readOnly below works the same way.
FieldSpec shownPicker(FieldSpec f) {
    f.pickerShown = true;
    return f;
}

FieldSpec readOnly(FieldSpec f) {
    f.readOnly = true;
    return f;
}

// The column names used here are the keys under which writeRecord later finds the texts, so
// renaming one means changing it there as well.
FormSpec feeForm() {
    FormSpec s;
    s.caption = QStringLiteral("编辑挂靠管理");
    // Affiliated vehicles only: available, operating mode not "自营", in the operator's scope.
    FieldSpec plate = shownPicker(LookupField(QStringLiteral("cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit1"),
                                              Lookups::Kind::Vehicle, QStringLiteral("cphm"), [](Query& q) {
                                                  Lookups::VehicleFilter f;
                                                  f.availableOnly = true;
                                                  f.affiliatedOnly = true;
                                                  Lookups::LoadVehicles(q, f);
                                              }));
    // Each pair names the vehicle's column first and the dialog's column second: the vehicle's
    // sscz lands in czxm. The three targets are read-only below, so picking a vehicle is the way
    // to fill them.
    plate.copies = {{QStringLiteral("sscz"), QStringLiteral("czxm")},
                    {QStringLiteral("sfzh"), QStringLiteral("sfzh")},
                    {QStringLiteral("sscd"), QStringLiteral("sscd")}};
    FieldSpec income = ComboField(QStringLiteral("sfsr"), QStringLiteral("是否收入"), QStringLiteral("ComboBox2"),
                                  {Affiliation::kIncome, Affiliation::kExpense});
    // Limits the choice to the two values SaveFee accepts.
    income.comboEditable = false;
    FieldSpec remark = Field(QStringLiteral("bzsm"), QStringLiteral("备注说明"), QStringLiteral("Edit7"));
    remark.maxLength = 252;
    // 办理项目名称 gets an empty list here because its names come from the database;
    // TFormxzgk::clearFields loads them.
    s.fields = {plate,
                readOnly(Field(QStringLiteral("czxm"), QStringLiteral("车主姓名"), QStringLiteral("Edit2"))),
                readOnly(Field(QStringLiteral("sfzh"), QStringLiteral("身份证号"), QStringLiteral("Edit3"))),
                readOnly(Field(QStringLiteral("sscd"), QStringLiteral("所属车队"), QStringLiteral("Edit8"))),
                shownPicker(DateField(QStringLiteral("drq"), QStringLiteral("办理日期"), QStringLiteral("Edit4"))),
                ComboField(QStringLiteral("xmmc"), QStringLiteral("办理项目名称"), QStringLiteral("ComboBox1"), {}),
                Field(QStringLiteral("je"), QStringLiteral("办理金额"), QStringLiteral("Edit5")),
                shownPicker(DateField(QStringLiteral("dqrq"), QStringLiteral("下次到期日期"), QStringLiteral("Edit6"))),
                income,
                remark};
    s.record.table = QStringLiteral("cl_gkglb");
    s.record.numbered = DocKind::Affiliation;
    s.nameField = QStringLiteral("Edit1");
    s.todayColumns = {QStringLiteral("drq")};
    s.addMessage = QStringLiteral("新增成功");
    return s;
}

ListWindowSpec feeList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("挂靠费用管理");
    s.table.table = QStringLiteral("cl_gkglb");
    s.table.search = Affiliation::FeeSearch();
    // The captions are also the values FeeSearch compares to choose the sort order, so both places
    // must change together.
    SearchBoxSpec order{QStringLiteral("排序条件"), QStringLiteral("RadioGroup1"), SearchBoxSpec::Radio,
                        {QStringLiteral("按输入顺序"), QStringLiteral("按车牌号"), QStringLiteral("按日期")}};
    order.radioNames = {QStringLiteral("RadioButton1"), QStringLiteral("RadioButton2"), QStringLiteral("RadioButton3")};
    // The order of the boxes is a contract with FeeSearch, which addresses them by position from 0
    // (车牌号) to 5 (排序条件). A box inserted in between would shift the conditions onto the wrong
    // input.
    s.boxes = {{QStringLiteral("车牌号"), QStringLiteral("Edit1")},
               DateBox(QStringLiteral("登记日期从"), QStringLiteral("Edit2"), QStringLiteral("BitBtn7"), 2),
               DateBox(QStringLiteral("到"), QStringLiteral("Edit3"), QStringLiteral("BitBtn8")),
               {QStringLiteral("车主姓名"), QStringLiteral("Edit4")},
               {QStringLiteral("所属车队"), QStringLiteral("ComboBox1"), SearchBoxSpec::Fleet},
               order};
    s.buttonsOnOwnRow = true;
    s.closeCaption = QStringLiteral("返回");
    s.columns = Columns({{"cphm", "车牌号码"}, {"czxm", "车主姓名"}, {"sfzh", "身份证号"}, {"sjhm", "手机号码"},
                         {"drq", "日期"}, {"dqrq", "到期日期"}, {"je", "金额"}, {"xmmc", "收费项目名称"},
                         {"bzsm", "备注说明"}, {"czy", "操作员"}, {"sfsr", "是否收入"}, {"sscd", "所属车队"}});
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    s.windowDays = 30;
    s.afterSave = ListWindowSpec::AfterSave::Reopen;
    s.enforceModifyRight = true;
    s.storeClickedId = false;
    s.wheelMovesRow = true;
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plain;
    // Deletion goes through DeleteFee instead of removing the row alone, so the ledger and due
    // rows of the fee disappear with it.
    s.deleteOrder = {Master::DeleteRun(
        [](const Master::Values& row) { Affiliation::DeleteFee(row.value(QStringLiteral("iid")).toLongLong()); })};
    // 总金额 adds every listed amount, income and expense alike.
    s.countLabel = QStringLiteral("总数量");
    s.totals = {{QStringLiteral("总金额"), QStringLiteral("je"), QStringLiteral("sb1_sum")}};
    // Both entries create the same dialog; writeRecord asks editing() to tell the two cases apart.
    s.addForm = [](QWidget* owner) { return new TFormxzgk(owner); };
    s.editForm = [](QWidget* owner) { return new TFormxzgk(owner); };
    return s;
}

ListWindowSpec projectList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("挂靠项目名称设置");
    s.table.table = QStringLiteral("cl_gkxmmcb");
    s.table.load = Tables::AllRows(s.table.table, QStringLiteral("xmmc"));
    // A project name is saved without a fleet, so there is nothing to limit the list by.
    s.table.fleet = Tables::FleetScope::NoFleetScope;
    // There is no modify button and no edit form: a name is changed by deleting it and adding the
    // new one.
    s.buttons = ListWindowSpec::Add | ListWindowSpec::Delete | ListWindowSpec::Close;
    s.closeCaption = QStringLiteral("返回");
    s.columns = Columns({{"xmmc", "项目名称"}});
    s.countLabel.clear();
    s.storeClickedId = false;
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plain;
    s.deleteText = QStringLiteral("您确定删除你选择的这条记录吗？");
    s.addForm = [](QWidget* owner) { return new TFormxzgkxm(owner); };
    return s;
}

}  // namespace

// ---------------------------------------------------------------- dialogs

TFormxzgk::TFormxzgk(QWidget* owner) : MasterForm(feeForm(), owner) {
    setObjectName(QStringLiteral("TFormxzgk"));
    // The cast is unchecked, so drq has to remain a field whose widget is a line edit.
    auto* handled = static_cast<QLineEdit*>(field(QStringLiteral("drq")));
    // Runs on changes made by code as well as by typing. Each valid date overwrites 下次到期日期,
    // including one entered by hand, so 2024-05-10 puts in 2025-05-09. While the text is not yet a
    // date, the former due date stays.
    connect(handled, &QLineEdit::textChanged, this, [this](const QString& text) {
        QDate d;
        if (Fmt::parseDate(text.trimmed(), &d)) setText(QStringLiteral("dqrq"), Fmt::date(Affiliation::NextDueDate(d)));
    });
    handled->installEventFilter(this);
    clearFields();
}

// The reset before the next fee keeps 备注说明: fees entered one after another often share it.
void TFormxzgk::clearFields() {
    // Read before the base class empties the fields, and put back afterwards.
    const QString remark = text(QStringLiteral("bzsm"));
    MasterForm::clearFields();
    setText(QStringLiteral("bzsm"), remark);
    auto* projects = static_cast<QComboBox*>(field(QStringLiteral("xmmc")));
    // The names are loaded anew at each reset, so one added on the other tab meanwhile becomes
    // available.
    projects->clear();
    projects->addItems(Affiliation::ProjectNames());
    // QComboBox selects the first item when items are added to an empty box. Without this the
    // first project would be preset and could be saved unnoticed; an empty choice is refused by
    // SaveFee.
    projects->setCurrentIndex(-1);
    projects->setEditText(QString());
}

// Warns as soon as the user leaves 办理日期 with text that is not a date. It only informs: the event
// still goes on to the base class, and the binding check is the one in SaveFee. An empty field
// gives no warning here.
bool TFormxzgk::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusOut && o == field(QStringLiteral("drq"))) {
        const QString typed = text(QStringLiteral("drq")).trimmed();
        QDate d;
        if (!typed.isEmpty() && !Fmt::parseDate(typed, &d)) Prompt::warning(QStringLiteral("办理日期格式不对！"));
    }
    return MasterForm::eventFilter(o, e);
}

// Adding and editing share this path. The row id parameter is left untouched, since SaveFee works
// with the document number.
std::optional<Master::Refusal> TFormxzgk::writeRecord(const Master::Texts& t, qint64*) {
    auto v = [&](const char* column) { return Master::TextOf(t, QString::fromLatin1(column)); };
    // Filled by position, and all members of Fee are strings, so a swapped pair would compile and
    // store texts in the wrong columns. The order must follow the struct: 办理金额 comes before
    // 下次到期日期.
    const Affiliation::Fee fee{v("djh"), v("cphm"), v("czxm"), v("sfzh"), v("sscd"), v("drq"),
                               v("xmmc"), v("je"),  v("dqrq"), v("sfsr"), v("bzsm")};
    return Affiliation::SaveFee(fee, editing());
}

// The lambda is called on the spot because the base class needs the finished spec before the
// constructor body runs.
TFormxzgkxm::TFormxzgkxm(QWidget* owner)
    : MasterForm(
          [] {
              FormSpec s;
              s.caption = QStringLiteral("新增挂靠项目");
              s.fields = {Field(QStringLiteral("xmmc"), QStringLiteral("挂靠项目名称"), QStringLiteral("Edit1"))};
              s.record.table = QStringLiteral("cl_gkxmmcb");
              s.nameField = QStringLiteral("Edit1");
              return s;
          }(),
          owner) {
    setObjectName(QStringLiteral("TFormxzgkxm"));
}

// Saving a name that is already listed is not refused; SaveProjectName replaces the row.
std::optional<Master::Refusal> TFormxzgkxm::writeRecord(const Master::Texts& t, qint64*) {
    return Affiliation::SaveProjectName(Master::TextOf(t, QStringLiteral("xmmc")));
}

// ---------------------------------------------------------------- the window

TFormclgk::TFormclgk(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFormclgk"));
    setWindowTitle(QStringLiteral("车辆挂靠管理"));
    // Closing destroys the window together with its tabs, so it has to be created with new and
    // pointers to it must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    m_fees = new MasterListWindow(feeList(), PageControl1);
    m_fees->setObjectName(QStringLiteral("TabSheet1"));
    m_fees->grid()->setRowNumbers(true, QStringLiteral("序号"));
    m_projects = new MasterListWindow(projectList(), PageControl1);
    m_projects->setObjectName(QStringLiteral("TabSheet2"));
    m_projects->grid()->setObjectName(QStringLiteral("DBGrid2"));
    // Both lists are complete windows of their own, so each is embedded as a page before it joins
    // the tabs. The tab's label is the caption from its spec.
    for (MasterListWindow* page : {m_fees, m_projects}) {
        page->embedAsPage(this);
        PageControl1->addTab(page, page->desc().caption);
    }
    outer->addWidget(PageControl1);
}

