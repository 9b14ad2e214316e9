/*
 * Describes the tyre and second-level maintenance windows as data and hands that data to the
 * shared form and list classes. Builder functions fill a FormSpec or ListWindowSpec when a window
 * is constructed. A list gets its dialog from the addForm and editForm factories; the dialog's
 * writeRecord passes the field texts to the matching rules function and puts the returned number
 * back into djh. Search boxes and search pieces are matched by position, so both sides must keep
 * the same order.
 */
#include "running/upkeepwindows.h"

#include "core/numbering.h"
#include "core/ui/listgroups.h"
#include "running/upkeep.h"

// ================================================================ tyres

namespace {

FormSpec tyreForm() {
    FormSpec s;
    s.caption = QStringLiteral("编辑轮胎");
    FieldSpec plate = VehicleField(QStringLiteral("cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit1"),
                                   Lookups::VehicleChoice::AllInScope);
    plate.pickerShown = true;
    FieldSpec part = LookupField(QStringLiteral("xbh"), QStringLiteral("新胎编号"), QStringLiteral("Edit3"),
                                 Lookups::Kind::Part, QStringLiteral("pjbm"));
    // Choosing a part also fills two other fields: its pjmc goes to ltmc and its xhgg to ltxh.
    // Both targets must stay fields of this form.
    part.copies = {{QStringLiteral("pjmc"), QStringLiteral("ltmc")}, {QStringLiteral("xhgg"), QStringLiteral("ltxh")}};
    part.pickerShown = true;
    // Tyres::SaveChange reads the texts by these column names one by one. A field added here also
    // needs a line there, or its text is dropped on saving.
    s.fields = {plate,
                DateField(QStringLiteral("drq"), QStringLiteral("日期"), QStringLiteral("Edit2")),
                part,
                Field(QStringLiteral("ltmc"), QStringLiteral("轮胎名称"), QStringLiteral("Edit4")),
                Field(QStringLiteral("ltxh"), QStringLiteral("轮胎型号"), QStringLiteral("Edit5")),
                Field(QStringLiteral("jbh"), QStringLiteral("旧胎编号"), QStringLiteral("Edit6")),
                Field(QStringLiteral("je"), QStringLiteral("金额"), QStringLiteral("Edit7")),
                Field(QStringLiteral("bzsm"), QStringLiteral("备注说明"), QStringLiteral("Edit8")),
                NumberNoField()};
    s.record.table = QStringLiteral("cl_ltb");
    s.record.numbered = DocKind::Tyre;
    s.firstField = QStringLiteral("Edit1");
    s.todayColumns = {QStringLiteral("drq")};
    s.addMessage = QStringLiteral("新增成功！");
    return s;
}

ListWindowSpec tyreList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("换轮胎管理");
    s.table.table = QStringLiteral("cl_ltb");
    s.table.search = Tyres::ListSearch();
    // Tyres::ListSearch refers to these boxes by index, from 0 for the plate to 3 for the fleet.
    // Moving or inserting one means changing the numbers there as well.
    s.boxes = {{QStringLiteral("车牌号"), QStringLiteral("Edit1")},
               DateBox(QStringLiteral("登记日期从"), QStringLiteral("Edit2"), QStringLiteral("BitBtn7"), 2),
               DateBox(QStringLiteral("到"), QStringLiteral("Edit3"), QStringLiteral("BitBtn8")),
               {QStringLiteral("所属车队"), QStringLiteral("cbsscd"), SearchBoxSpec::Fleet}};
    // The names are derived from s.buttons as it stands at this point, so a change to the buttons
    // has to come before this line.
    s.buttonNames = BitBtnNames(s.buttons);
    // Replaces the caption of the export button alone; the others keep what BitBtnNames gave them.
    for (ButtonSpec& b : s.buttonNames)
        if (b.id == ListWindowSpec::Export) b.caption = QStringLiteral("导出");
    s.columns = Columns({{"cphm", "车牌号"}, {"drq", "日期"}, {"ltmc", "轮胎名称"}, {"ltxh", "轮胎型号"},
                         {"xbh", "新轮胎号"}, {"jbh", "旧胎号"}, {"je", "金额"}, {"bzsm", "备注说明"},
                         {"sscd", "所属车队"}});
    // The first load covers a window of 7 days, so an older change appears only after a wider
    // search.
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    s.windowDays = 7;
    s.totals = {{QStringLiteral("总金额"), QStringLiteral("je"), QStringLiteral("sb1_sum")}};
    s.enforceModifyRight = true;
    s.storeClickedId = false;
    s.afterSave = ListWindowSpec::AfterSave::Reopen;
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plain;
    // Deleting from cl_ltb alone would leave the change's amount in the ledger; this order takes
    // the ledger rows along.
    s.deleteOrder = Tyres::DeleteOrder();
    // New and stored records use the same class, and editing() tells the two apart at save time.
    // The owner becomes the Qt parent, so it destroys the dialog at the latest when it goes
    // itself.
    s.addForm = [](QWidget* owner) { return new TFormxzlt(owner); };
    s.editForm = [](QWidget* owner) { return new TFormxzlt(owner); };
    return s;
}

}  // namespace

TFormxzlt::TFormxzlt(QWidget* parent) : MasterForm(tyreForm(), parent) { setObjectName(QStringLiteral("TFormxzlt")); }

// The return value is not used for refusals here: SaveChange throws InputError, which passes
// straight through, so nullopt means the change was saved. The id pointer is ignored because the
// record is known by its number.
std::optional<Master::Refusal> TFormxzlt::writeRecord(const Master::Texts& texts, qint64*) {
    // Shows the number the record was actually stored under, which for a new change is known only
    // once the save is done.
    setText(QStringLiteral("djh"), Tyres::SaveChange(texts, editing()));
    return std::nullopt;
}

TFormltgl::TFormltgl(QWidget* parent) : MasterListWindow(tyreList(), parent) {
    setObjectName(QStringLiteral("TFormltgl"));
    GroupFilters(this, QStringLiteral("查询条件"));
}

// ================================================================ second-level maintenance

namespace {

FormSpec secondMaintenanceForm() {
    FormSpec s;
    s.caption = QStringLiteral("编辑二保");
    s.fields = {VehicleField(QStringLiteral("cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit1"),
                             Lookups::VehicleChoice::All),
                Field(QStringLiteral("yyzh"), QStringLiteral("运营证号"), QStringLiteral("Edit2")),
                DateField(QStringLiteral("fzrq"), QStringLiteral("发证日期"), QStringLiteral("Edit3"))};
    // The loop makes nine date fields in three sets. Set 1 gives ywrq1, ewrq1 and dprq1 as Edit4
    // to Edit6, set 2 takes Edit7 to Edit9 and set 3 Edit10 to Edit12. Edit13 and Edit14 are
    // written out below, so changing the number of sets would make the names clash or leave a gap.
    int edit = 4;
    for (int set = 1; set <= 3; ++set)
        for (const auto& [column, label] : {std::pair{"ywrq", "一维日期"}, {"ewrq", "二维日期"}, {"dprq", "等评日期"}})
            s.fields << DateField(QString::fromLatin1(column) + QString::number(set), QString::fromUtf8(label),
                                  QStringLiteral("Edit%1").arg(edit++));
    s.fields << Field(QStringLiteral("bzsm"), QStringLiteral("备注"), QStringLiteral("Edit13"))
             << DateField(QStringLiteral("dqrq"), QStringLiteral("到期日期"), QStringLiteral("Edit14"))
             << NumberNoField();
    // Filled in order, three to a row puts plate, permit and issue date on the first row and gives
    // each set of dates a row of its own.
    s.columnsPerRow = 3;
    s.record.table = QStringLiteral("cl_ebb");
    s.record.numbered = DocKind::SecondMaintenance;
    s.firstField = QStringLiteral("Edit1");
    s.addMessage = QStringLiteral("新增成功！");
    return s;
}

ListWindowSpec secondMaintenanceList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("二保管理");
    s.table.table = QStringLiteral("cl_ebb");
    s.table.search = SecondMaintenance::ListSearch();
    // Positions 0 to 2 are the box indexes used in SecondMaintenance::ListSearch.
    s.boxes = {{QStringLiteral("车牌号"), QStringLiteral("Edit1")},
               {QStringLiteral("运营证号"), QStringLiteral("Edit2")},
               {QStringLiteral("备注"), QStringLiteral("Edit3")}};
    s.buttonNames = BitBtnNames(s.buttons);
    // czy and sscd have no field in the dialog: SecondMaintenance::Save fills them from the
    // session's user and the vehicle's fleet.
    s.columns = Columns({{"cphm", "车牌号"},    {"yyzh", "运营证号"},  {"fzrq", "发证日期"},  {"ywrq1", "一维日期1"},
                         {"ewrq1", "二维日期1"}, {"dprq1", "等评日期1"}, {"ywrq2", "一维日期2"}, {"ewrq2", "二维日期2"},
                         {"dprq2", "等评日期2"}, {"ywrq3", "一维日期3"}, {"ewrq3", "二维日期3"}, {"dprq3", "等评日期3"},
                         {"czy", "操作员"},      {"bzsm", "备注"},      {"dqrq", "到期日期"},  {"sscd", "所属车队"}});
    s.firstLoad = ListWindowSpec::FirstLoad::OwnQuery;
    s.countLabel.clear();
    s.storeClickedId = false;
    s.afterSave = ListWindowSpec::AfterSave::Reopen;
    // No delete order is given, unlike for tyres: the save names cl_ebb as its only table and
    // writes no ledger row.
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plain;
    s.deleteText = QStringLiteral("您确定要删除您选择的这条记录吗？");
    s.addForm = [](QWidget* owner) { return new TFormxzeb(owner); };
    s.editForm = [](QWidget* owner) { return new TFormxzeb(owner); };
    return s;
}

}  // namespace

TFormxzeb::TFormxzeb(QWidget* parent) : MasterForm(secondMaintenanceForm(), parent) {
    setObjectName(QStringLiteral("TFormxzeb"));
}

// Works like the tyre dialog's writeRecord: a refusal arrives as an exception, and reaching the
// return means the row is stored.
std::optional<Master::Refusal> TFormxzeb::writeRecord(const Master::Texts& texts, qint64*) {
    setText(QStringLiteral("djh"), SecondMaintenance::Save(texts, editing()));
    return std::nullopt;
}

TFormebcx::TFormebcx(QWidget* parent) : MasterListWindow(secondMaintenanceList(), parent) {
    setObjectName(QStringLiteral("TFormebcx"));
    GroupFilters(this, QStringLiteral("查询条件"));
}
