/*
 * Builds the fuel list, the edit form of a fill, the two statistics windows and the two import
 * dialogs. The list windows and the form are described by spec functions whose result goes to the
 * base class constructor; the constructor bodies then only adjust the widgets that the base has
 * made. Searching, saving and the money rules are left to Fuel, deleting to Costs and reading
 * statements to FuelImport. Slots that may throw run inside Guarded, and the list is queried again
 * after a deletion or an import so that it shows what the database now holds.
 */
#include "running/fuelwindows.h"

#include "core/apppaths.h"
#include "core/ui/export.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/importtemplates.h"
#include "core/ui/prompt.h"
#include "core/ui/waitbox.h"
#include "core/ui/widgetkit.h"
#include "core/ui/listgroups.h"
#include "masterdata/lookupdialogs.h"
#include "running/fuelentry.h"
#include "running/fuelimport.h"
#include "costs/costlines.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using Costs::kPaymentKinds;

namespace {

// Shared by the list and the statistics. The card and cash texts come from Costs, so that the
// filter compares with the same words the records are written with.
const QStringList kPaymentChoice = {QStringLiteral("所有"), Costs::kCash, Costs::kCard};

// The columns of the fills below a statistics summary.
QList<GridColumn> detailColumns() {
    // Each entry is the query's column name, the caption and, for some, a width; an entry without
    // one takes the default of GridColumn.
    return {{QStringLiteral("Cphm"), QStringLiteral("车牌号码"), 90},
            {QStringLiteral("Ykbh"), QStringLiteral("油卡编号"), 100},
            {QStringLiteral("Yqzmc"), QStringLiteral("油卡所在单位"), 110},
            {QStringLiteral("Jydrq"), QStringLiteral("加油时间"), 90},
            {QStringLiteral("Fkfs"), QStringLiteral("付款方式")},
            {QStringLiteral("Ylbh"), QStringLiteral("油料标号")},
            {QStringLiteral("Dj"), QStringLiteral("单价")},
            {QStringLiteral("Jyl"), QStringLiteral("加油量")},
            {QStringLiteral("jyqkye"), QStringLiteral("加油前卡余额"), 90},
            {QStringLiteral("Je"), QStringLiteral("加油金额")},
            {QStringLiteral("jyhkye"), QStringLiteral("加油后卡余额"), 90},
            {QStringLiteral("Bclc"), QStringLiteral("本次里程")},
            {QStringLiteral("Sclc"), QStringLiteral("上次里程")},
            {QStringLiteral("scbglyh"), QStringLiteral("上次百公里油耗升"), 110},
            {QStringLiteral("jyJsr"), QStringLiteral("加油人")},
            {QStringLiteral("Bz"), QStringLiteral("备注"), 120},
            {QStringLiteral("sscd"), QStringLiteral("所属车队")}};
}

// The box is written only when the lookup reports a choice, with q then standing on the chosen
// row; a cancelled lookup leaves the typed text as it was.
void pickAvailableVehicle(QLineEdit* box, QWidget* owner) {
    Query q;
    Lookups::LoadVehicles(q, Lookups::VehicleChoice::Available);
    if (Lookups::Show(Lookups::Kind::Vehicle, q, owner)) box->setText(q.str(QStringLiteral("cphm")));
}

// Has the same signature as pickAvailableVehicle, so that statsSpec can put either one into the
// key box. An empty result of Pick leaves the box unchanged.
void pickCard(QLineEdit* box, QWidget* owner) {
    if (const auto row = Lookups::Pick(Lookups::Kind::FuelCard, owner)) box->setText(row->text(QStringLiteral("ykbh")));
}

// ---------------------------------------------------------------- list

ListWindowSpec fuelList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("加油信息查询");
    s.table.table = QStringLiteral("cl_jyjlb");
    s.table.search = Fuel::ListSearch();
    // The radio group has no caption of its own. Its choices and radioNames run in parallel: the
    // first choice is RadioButton1, and Fuel::kByPlate is RadioButton2.
    SearchBoxSpec order{QString(), QStringLiteral("RadioGroup1"), SearchBoxSpec::Radio,
                        {QStringLiteral("按输入顺序排序"), Fuel::kByPlate}};
    order.radioNames = {QStringLiteral("RadioButton1"), QStringLiteral("RadioButton2")};
    // Fuel refers to boxes of this list by constants such as Fuel::ToBox, so a box that is added
    // or moved here needs those constants and Fuel::ListSearch checked with it.
    s.boxes = {{QStringLiteral("车牌号"), QStringLiteral("Edit1")},
               DateBox(QStringLiteral("加油日期从"), QStringLiteral("Edit2"), QStringLiteral("BitBtn8"), Fuel::ToBox),
               DateBox(QStringLiteral("到"), QStringLiteral("Edit3"), QStringLiteral("BitBtn9")),
               {QStringLiteral("油卡编号"), QStringLiteral("Edit4")},
               {QStringLiteral("所属车队"), QStringLiteral("cbsscd"), SearchBoxSpec::Fleet},
               {QStringLiteral("是否油卡"), QStringLiteral("ComboBox1"), SearchBoxSpec::Choice, kPaymentChoice},
               order};
    s.note = QStringLiteral("提示：只有admin操作员具有删除权限！");
    s.noteStyle = QStringLiteral("color: red");
    s.columns = {{QStringLiteral("Cphm"), QStringLiteral("车牌号码"), 90},
                 {QStringLiteral("Yqzmc"), QStringLiteral("油气站"), 110},
                 {QStringLiteral("Jydrq"), QStringLiteral("加油时间"), 90},
                 {QStringLiteral("Fkfs"), QStringLiteral("付款方式")},
                 {QStringLiteral("Ykbh"), QStringLiteral("油卡编号"), 100},
                 {QStringLiteral("Ylbh"), QStringLiteral("油料标号")},
                 {QStringLiteral("Jyl"), QStringLiteral("加油量")},
                 {QStringLiteral("Dj"), QStringLiteral("单价")},
                 {QStringLiteral("jyqkye"), QStringLiteral("加油前卡余额"), 90},
                 {QStringLiteral("Je"), QStringLiteral("加油金额")},
                 {QStringLiteral("jyhkye"), QStringLiteral("加油后卡余额"), 90},
                 {QStringLiteral("jyJsr"), QStringLiteral("经手人")},
                 {QStringLiteral("Bz"), QStringLiteral("备注"), 120},
                 {QStringLiteral("sscd"), QStringLiteral("所属车队")}};
    // The names are derived from the button set, which stays at its default here; a change to
    // s.buttons has to be made before this line.
    s.buttonNames = BitBtnNames(s.buttons);
    s.totals = {{QStringLiteral("总加油量"), QStringLiteral("jyl"), QStringLiteral("sb1_jyl")},
                {QStringLiteral("总加油金额"), QStringLiteral("je"), QStringLiteral("sb1_je")}};
    s.firstLoad = ListWindowSpec::FirstLoad::OwnQuery;
    s.afterSave = ListWindowSpec::AfterSave::Search;
    s.enforceModifyRight = true;
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plate;
    // A new form is made at each call, with the calling window as its parent. The edit form is
    // registered too, although the window hides its button.
    s.addForm = [](QWidget* owner) { return new TFormxzjyjl(owner); };
    s.editForm = [](QWidget* owner) { return new TFormxgjyjl(owner); };
    return s;
}

}  // namespace

// The base constructor builds the boxes and buttons from the spec first, which is why the body can
// already look up a button and hide it.
TFormjyjlcx::TFormjyjlcx(QWidget* parent) : MasterListWindow(fuelList(), parent) {
    setObjectName(QStringLiteral("TFormjyjlcx"));
    // 修改 and 导入 are there but not shown.
    button(ListWindowSpec::Edit)->hide();
    QPushButton* import = addButton(QStringLiteral("导入"), QStringLiteral("BitBtn7"));
    import->hide();
    // Guarded takes what onImport throws, since an exception must not leave a slot and pass
    // through Qt's signal code.
    connect(import, &QPushButton::clicked, this, [this] { Guarded([&] { onImport(); }); });
}

// Returns false only when the operator says no. The id is read from the current row before
// runSearch replaces the rows, and an exception from DeleteLine leaves through the caller without
// a new search.
bool TFormjyjlcx::deleteCurrent() {
    if (!Prompt::ask(deleteQuestion())) return false;
    Costs::DeleteLine(Costs::Kind::Fuel, m_list.integer(QStringLiteral("iid")));
    runSearch();
    return true;
}

void TFormjyjlcx::onImport() {
    // With false the dialog shows the fuel import alone. The result of exec is not looked at, so
    // the list is queried again after a cancelled dialog as well.
    TFormdrjyjl dialog(this, false);
    dialog.exec();
    // The list's query again, with its count and sums.
    runSearch();
    refresh();
}

// ---------------------------------------------------------------- edit

namespace {

// The first argument of each field is its key. The typing rules in the TFormxgjyjl constructor and
// writeRecord fetch the texts by the same keys, so a key renamed here has to be renamed there too.
FormSpec editSpec() {
    FieldSpec payment = ComboField(QStringLiteral("fkfs"), QStringLiteral("付款方式"), QStringLiteral("ComboBox1"), kPaymentKinds);
    // The operator can choose one of kPaymentKinds but not type another text.
    payment.comboEditable = false;
    FieldSpec balance = Field(QStringLiteral("kye"), QStringLiteral("油卡余额"), QStringLiteral("Edit16"));
    // The balance is for display: it cannot be typed into, and writeRecord does not pass it on.
    balance.readOnly = true;
    FormSpec s;
    s.caption = QStringLiteral("修改加油记录");
    s.isEdit = true;
    s.record.table = QStringLiteral("cl_jyjlb");
    s.fields = {VehicleField(QStringLiteral("cphm"), QStringLiteral("车牌号码"), QStringLiteral("Edit1")),
                Field(QStringLiteral("yqzmc"), QStringLiteral("油气站"), QStringLiteral("Edit2"), FieldSpec::CodeName),
                DateField(QStringLiteral("jydrq"), QStringLiteral("加油日期"), QStringLiteral("Edit3"), {},
                          QStringLiteral("ComboBox1")),
                payment,
                Field(QStringLiteral("ykbh"), QStringLiteral("油卡编号"), QStringLiteral("Edit4"), FieldSpec::FuelCard),
                balance,
                Field(QStringLiteral("ylbh"), QStringLiteral("油料标号"), QStringLiteral("Edit5"), FieldSpec::CodeName),
                NumberField(QStringLiteral("dj"), QStringLiteral("单价"), QStringLiteral("Edit6")),
                NumberField(QStringLiteral("je"), QStringLiteral("金额"), QStringLiteral("Edit7")),
                NumberField(QStringLiteral("jyl"), QStringLiteral("加油量"), QStringLiteral("Edit8")),
                NumberField(QStringLiteral("bclc"), QStringLiteral("本次里程"), QStringLiteral("Edit9")),
                NumberField(QStringLiteral("sclc"), QStringLiteral("上次里程"), QStringLiteral("Edit10")),
                NumberField(QStringLiteral("scxc"), QStringLiteral("上次行程"), QStringLiteral("Edit11")),
                Field(QStringLiteral("scyh"), QStringLiteral("上次油耗"), QStringLiteral("Edit12")),
                Field(QStringLiteral("jyjsr"), QStringLiteral("经手人"), QStringLiteral("Edit13"), FieldSpec::Employee),
                Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit14"))};
    // Lists object names, not keys, in the order the fields are filled in. ComboBox1 stands
    // between Edit3 and Edit4, and the read-only Edit16 is left out.
    s.enterChain = {QStringLiteral("Edit1"),  QStringLiteral("Edit2"),  QStringLiteral("Edit3"),  QStringLiteral("ComboBox1"),
                    QStringLiteral("Edit4"),  QStringLiteral("Edit5"),  QStringLiteral("Edit6"),  QStringLiteral("Edit7"),
                    QStringLiteral("Edit8"),  QStringLiteral("Edit9"),  QStringLiteral("Edit10"), QStringLiteral("Edit11"),
                    QStringLiteral("Edit12"), QStringLiteral("Edit13"), QStringLiteral("Edit14")};
    return s;
}

}  // namespace

TFormxgjyjl::TFormxgjyjl(QWidget* owner) : MasterForm(editSpec(), owner) {
    setObjectName(QStringLiteral("TFormxgjyjl"));
    // The column must be a field of editSpec shown in a QLineEdit; for any other widget the cast
    // gives null and the rule is never connected.
    auto edited = [this](const char* column, auto rule) {
        connect(qobject_cast<QLineEdit*>(field(QString::fromLatin1(column))), &QLineEdit::textEdited, this, rule);
    };
    // Only what the operator types starts a rule; a value a rule sets starts none.
    edited("je", [this] {
        // dj and jyl go in as local copies that the rule may change, and both are written back; je
        // stays as the operator typed it.
        QString dj = text(QStringLiteral("dj")), jyl = text(QStringLiteral("jyl"));
        Fuel::EditAmountChanged(dj, text(QStringLiteral("je")), jyl);
        setText(QStringLiteral("dj"), dj);
        setText(QStringLiteral("jyl"), jyl);
    });
    // Only je is written back, so the litres and the price keep their texts while the operator is
    // typing.
    edited("jyl", [this] {
        QString je = text(QStringLiteral("je"));
        Fuel::EditLitresChanged(text(QStringLiteral("dj")), text(QStringLiteral("jyl")), je);
        setText(QStringLiteral("je"), je);
    });
    // scyh is worked out only when scxc is typed. A later change of je does not touch it until
    // scxc is edited again.
    edited("scxc", [this] {
        QString scyh = text(QStringLiteral("scyh"));
        Fuel::EditLegChanged(text(QStringLiteral("scxc")), text(QStringLiteral("je")), scyh);
        setText(QStringLiteral("scyh"), scyh);
    });
}

// Hands the texts over unconverted, so reading them as numbers or dates is left to Fuel::SaveEdit,
// whose refusal is returned unchanged. The id pointer is unused because the row exists already and
// rowId() names it.
std::optional<Master::Refusal> TFormxgjyjl::writeRecord(const Master::Texts& t, qint64*) {
    Fuel::Edit e;
    e.cphm = t.value(QStringLiteral("cphm"));
    e.yqzmc = t.value(QStringLiteral("yqzmc"));
    e.jydrq = t.value(QStringLiteral("jydrq"));
    e.fkfs = t.value(QStringLiteral("fkfs"));
    e.ykbh = t.value(QStringLiteral("ykbh"));
    e.ylbh = t.value(QStringLiteral("ylbh"));
    e.dj = t.value(QStringLiteral("dj"));
    e.je = t.value(QStringLiteral("je"));
    e.jyl = t.value(QStringLiteral("jyl"));
    e.bclc = t.value(QStringLiteral("bclc"));
    e.sclc = t.value(QStringLiteral("sclc"));
    e.scxc = t.value(QStringLiteral("scxc"));
    e.scyh = t.value(QStringLiteral("scyh"));
    // The one value whose member has another name than its key: jyjsr goes to jsr.
    e.jsr = t.value(QStringLiteral("jyjsr"));
    e.bz = t.value(QStringLiteral("bz"));
    return Fuel::SaveEdit(rowId(), e);
}

// ---------------------------------------------------------------- statistics

namespace {

// One spec serves both statistics windows. The vehicle flag picks the caption, the key box with
// its lookup, the summary columns and the export caption; for Grouping::Card that gives 油卡编号,
// pickCard and four columns instead of three.
ListWindowSpec statsSpec(Fuel::Grouping g) {
    const bool vehicle = g == Fuel::Grouping::Vehicle;
    ListWindowSpec s;
    s.caption = vehicle ? QStringLiteral("车辆加油统计") : QStringLiteral("卡加油统计");
    s.table.table = QStringLiteral("cl_jyjlb");
    s.table.search = Fuel::StatsSearch(g);
    SearchBoxSpec key{vehicle ? QStringLiteral("车牌号") : QStringLiteral("油卡编号"), QStringLiteral("Edit1")};
    key.pickerName = QStringLiteral("BitBtn5");
    key.pick = vehicle ? &pickAvailableVehicle : &pickCard;
    // The constants StatFromBox, StatToBox and StatPaymentBox are used to reach these boxes later,
    // so their order here must stay in step with Fuel.
    s.boxes = {key,
               {QStringLiteral("是否油卡"), QStringLiteral("ComboBox1"), SearchBoxSpec::Choice, kPaymentChoice},
               {QStringLiteral("所属车队"), QStringLiteral("cbsscd"), SearchBoxSpec::Fleet},
               DateBox(QStringLiteral("加油日期从"), QStringLiteral("Edit2"), QStringLiteral("BitBtn6"), Fuel::StatToBox),
               DateBox(QStringLiteral("到"), QStringLiteral("Edit3"), QStringLiteral("BitBtn7"))};
    s.note = QStringLiteral("提示：请先点击＂查询＂按钮！");
    s.noteStyle = QStringLiteral("color: red");
    if (vehicle) {
        // expr1001 carries the litres and expr1002 the amounts in both groupings. The totals below
        // sum the same two names, so the search, the columns and the totals have to change
        // together.
        s.columns = {{QStringLiteral("cphm"), QStringLiteral("车牌号"), 100},
                     {QStringLiteral("expr1001"), QStringLiteral("加油量(升)"), 100},
                     {QStringLiteral("expr1002"), QStringLiteral("加油金额"), 100}};
    } else {
        s.columns = {{QStringLiteral("ykbh"), QStringLiteral("油卡编号"), 110},
                     {QStringLiteral("yqzmc"), QStringLiteral("油卡所在单位"), 130},
                     {QStringLiteral("expr1001"), QStringLiteral("加油量"), 100},
                     {QStringLiteral("expr1002"), QStringLiteral("加油费用"), 100}};
    }
    // A summary row is a group of fills and not one record, so there is nothing to add, edit or
    // delete. BitBtn3 is missing from the names because the constructor gives it to the detail
    // export.
    s.buttons = ListWindowSpec::Search | ListWindowSpec::Export | ListWindowSpec::Close;
    s.buttonNames = {{ListWindowSpec::Search, QStringLiteral("BitBtn1"), QStringLiteral("查询")},
                     {ListWindowSpec::Export, QStringLiteral("BitBtn2"),
                      vehicle ? QStringLiteral("导出汇总") : QStringLiteral("导出Excel")},
                     {ListWindowSpec::Close, QStringLiteral("BitBtn4"), QStringLiteral("返回")}};
    s.totals = {{QStringLiteral("总加油量"), QStringLiteral("expr1001"), QStringLiteral("sb1_jyl")},
                {QStringLiteral("总加油费用"), QStringLiteral("expr1002"), QStringLiteral("sb1_je")}};
    s.firstLoad = ListWindowSpec::FirstLoad::OwnQuery;
    s.wheelMovesRow = true;
    // The summary has no record id among its columns, only the group and its sums.
    s.storeClickedId = false;
    // Only the columns are set here. The loader needs the window's grouping and boxes, so the
    // FuelStatsWindow constructor adds it.
    DetailSpec d;
    d.columns = detailColumns();
    s.detail = d;
    return s;
}

}  // namespace

// statsSpec takes the parameter g and not m_grouping, because the base class is constructed before
// the member is set.
FuelStatsWindow::FuelStatsWindow(Fuel::Grouping g, QWidget* parent) : MasterListWindow(statsSpec(g), parent), m_grouping(g) {
    // detail always holds a value here, as statsSpec fills it for both groupings. The loader reads
    // the boxes when it is called, not when the summary was searched.
    m_spec.detail->load = [this](Query& detail, const Query& list) {
        Fuel::OpenStatsDetail(m_grouping, detail, list, boxTexts());
    };
    // The range starts 30 days before today: opened on the 31st of a month, the window offers the
    // 1st to the 31st.
    box(Fuel::StatFromBox)->setText(Fmt::date(QDate::currentDate().addDays(-30)));
    box(Fuel::StatToBox)->setText(Fmt::date(QDate::currentDate()));
    QPushButton* exportDetail = addButton(QStringLiteral("导出下面明细"), QStringLiteral("BitBtn3"));
    connect(exportDetail, &QPushButton::clicked, this, [this] { Guarded([&] { onExportDetail(); }); });
    // Has to come after addButton, or the new export button would stand behind 返回.
    MoveButtonToEnd(button(ListWindowSpec::Close));   // 查询 导出 导出下面明细 返回
    // The status bar shows the two totals only, no count.
    for (QLabel* label : m_status->findChildren<QLabel*>())
        if (label == m_count || label->text() == m_spec.countLabel) label->hide();
    GroupDetail(this, g == Fuel::Grouping::Vehicle ? QStringLiteral("加油记录明细") : QStringLiteral("加油明细记录"));
}

void FuelStatsWindow::loadAll() {
    // The totals are cleared after the refresh, so that nothing it puts there stays visible.
    refresh();
    // No totals before the first 查询: nothing was summed yet.
    clearTotals();
}

void FuelStatsWindow::onExportDetail() {
    // Before a group's fills are loaded, or when it has none, the button does nothing and no empty
    // workbook is made.
    if (!m_detail.isOpen() || m_detail.isEmpty()) return;
    ExportGridToXls(m_detailGrid);
}

// Fixes the grouping and the object name; the behaviour is all in FuelStatsWindow.
TFormcljytj::TFormcljytj(QWidget* parent) : FuelStatsWindow(Fuel::Grouping::Vehicle, parent) {
    setObjectName(QStringLiteral("TFormcljytj"));
}

TFormkjytj::TFormkjytj(QWidget* parent) : FuelStatsWindow(Fuel::Grouping::Card, parent) {
    setObjectName(QStringLiteral("TFormkjytj"));
    // 是否油卡 is there but not shown, nor its label: this window counts card payments only.
    combo(Fuel::StatPaymentBox)->hide();
    // The label has no pointer to reach it by, so it is found by its text, which must equal the
    // caption given in statsSpec. The box is hidden and not removed, which leaves the other boxes
    // where the Fuel constants expect them.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == QStringLiteral("是否油卡")) label->hide();
}

// ---------------------------------------------------------------- import

namespace {

// The "#" target is a mere placeholder: the label does not open links itself but emits
// linkActivated, which runs open. The function is copied into the slot, so it outlives the
// caller's temporary, and the caption is escaped so that it cannot be read as markup.
QLabel* linkLabel(QWidget* owner, const QString& name, const QString& caption, const std::function<void()>& open) {
    auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()), owner);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QObject::connect(l, &QLabel::linkActivated, owner, [open] { Guarded(open); });
    return l;
}

}  // namespace

TFormdrjyjl::TFormdrjyjl(QWidget* owner, bool withTopUps) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormdrjyjl"));
    setWindowTitle(QStringLiteral("导入加油记录和充值记录"));
    auto* layout = new QVBoxLayout(this);
    QPushButton* fuel = NamedButton(this, QStringLiteral("Button1"), QStringLiteral("导入加油记录"));
    QPushButton* topUps = NamedButton(this, QStringLiteral("Button2"), QStringLiteral("导入油卡充值记录"));
    QLabel* fuelFormat = linkLabel(this, QStringLiteral("Label1"), QStringLiteral("油卡加油记录格式"), [] {
        Prompt::openPath(ImportTemplates::filePath(ImportTemplates::kFuelFile));
    });
    QLabel* topUpFormat = linkLabel(this, QStringLiteral("Label2"), QStringLiteral("油卡充值记录格式"), [] {
        Prompt::openPath(ImportTemplates::filePath(ImportTemplates::kTopUpFile));
    });
    layout->addWidget(fuelFormat);
    layout->addWidget(topUpFormat);
    layout->addWidget(fuel);
    layout->addWidget(topUps);
    for (const char* hint : {"提示：将事先以Excel编辑好的固定格式导入到软件相应的资料档案中，请严格参照",
                             "上方的样例格式进行编辑后再导入,如格式不同，则会发生数据导入借误！",
                             "导入加油记录时，请按从小到大日期导入！"})
        layout->addWidget(new QLabel(QString::fromUtf8(hint), this));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    // A hidden widget takes no room in the layout, so the dialog closes up without a gap when
    // top-ups are not offered.
    topUps->setVisible(withTopUps);
    topUpFormat->setVisible(withTopUps);
    // These two slots need no Guarded of their own, because run puts the import inside one.
    connect(fuel, &QPushButton::clicked, this, [this] { importFuel(); });
    connect(topUps, &QPushButton::clicked, this, [this] { importTopUps(); });
}

void TFormdrjyjl::importFuel() { run(false); }
void TFormdrjyjl::importTopUps() { run(true); }

// Both imports take this path and differ only in the Kind. A cancelled file choice returns before
// anything is changed; a failed import leaves the dialog open for another try, and a successful
// one closes it after the message.
void TFormdrjyjl::run(bool topUps) {
    const QString file = Prompt::openFileName(this, QStringLiteral("打开"), AppPaths::programFolder(),
                                              QStringLiteral("Excel 文件 (*.xls *.xlsx)"));
    if (file.isEmpty()) return;
    // Becomes true only as the last step inside Guarded, so it stays false when Run throws;
    // Guarded itself returns normally in both cases.
    bool done = false;
    FuelImport::Result result;
    QElapsedTimer sincePainted;
    sincePainted.start();
    Guarded([&] {
        result = FuelImport::Run(topUps ? FuelImport::Kind::TopUp : FuelImport::Kind::Fuel, file, [&](int step, int total) {
            ShowProgress(m_progress, step, total);
            // Keep the window painted while the file is read and its lines written.
            if (sincePainted.elapsed() >= 100 || step == total) {
                // Painting is let through at most every 100 ms and at the last step: with calls at
                // 40, 90 and 130 ms only the third one gets here, and the wait starts again. User
                // input is held back, since a click could otherwise start a second import inside
                // this one or close the dialog while it is still in use.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                sincePainted.restart();
            }
        });
        done = true;
    });
    // The bar goes back to zero after success and failure alike, before the message is shown.
    ShowProgress(m_progress, 0, FuelImport::kProgressSteps);
    if (!done) return;
    Prompt::info(FuelImport::ResultMessage(result));
    accept();
}

// ---------------------------------------------------------------- import dialog

TFormdyzl::TFormdyzl(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormdyzl"));
    setWindowTitle(QStringLiteral("导入资料信息"));
    // With these flags the title bar has no close button, so the dialog is left by 返回 or the
    // Escape key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    // Numbers the links Label1 to Label7 in the order of the captions. They all open the same
    // folder, not a file of their own.
    int i = 1;
    for (const char* caption : {"车辆信息导入格式", "员工信息导入格式", "驾驶员导入格式", "往来单位导入格式",
                                "配件信息导入格式", "年检记录导入格式", "保险记录导入格式"})
        layout->addWidget(linkLabel(this, QStringLiteral("Label%1").arg(i++), QString::fromUtf8(caption),
                                    [] { Prompt::openPath(ImportTemplates::folder()); }));
    layout->addWidget(new QLabel(QStringLiteral("提示：将事先以Excel编辑好的固定格式导入到软件相应的资料档案中，请严格参照"), this));
    layout->addWidget(new QLabel(QStringLiteral("上方的样例格式进行编辑后再导入,如格式不同，则会发生数据导入错误！"), this));
    QPushButton* close = NamedButton(this, QStringLiteral("BitBtn1"), QStringLiteral("返回"));
    layout->addWidget(close);
    // Closing counts as a rejection; the dialog has no result to accept.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}
