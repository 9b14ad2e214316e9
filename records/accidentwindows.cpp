/*
 * Describes the accident list and its add and edit dialogs as specs for the shared master windows,
 * and adds the photo handling those windows lack. The list's spec creates the dialogs; the edit
 * dialog also gets the stored photo before it is handed out. Choosing or deleting a picture
 * changes only the dialog's state. On saving, writeRecord turns that state into one photo action
 * and passes it with the texts to the Records functions.
 */
#include "records/accidentwindows.h"

#include "core/ui/picturewidgets.h"
#include "masterdata/picturewindows.h"
#include "records/accidents.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace {

FormSpec accidentForm(bool edit) {
    // These two fields are built ahead of the list because their length limits are set after
    // construction.
    FieldSpec status = Field(QStringLiteral("clqk"), QStringLiteral("处理情况"), QStringLiteral("Edit7"));
    status.maxLength = 250;
    FieldSpec result = Field(QStringLiteral("cljg"), QStringLiteral("处理结果"), QStringLiteral("Edit8"));
    result.maxLength = 200;
    FormSpec s;
    s.caption = edit ? QStringLiteral("修改事故") : QStringLiteral("新增事故");
    s.fields = {Field(QStringLiteral("wjclh"), QStringLiteral("文件号--处理号"), QStringLiteral("Edit1")),
                VehicleField(QStringLiteral("cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit2")),
                Field(QStringLiteral("jsrxm"), QStringLiteral("驾驶员"), QStringLiteral("Edit3"), FieldSpec::Driver),
                DateField(QStringLiteral("drq"), QStringLiteral("事故日期"), QStringLiteral("Edit4"), {}, QStringLiteral("Edit5")),
                Field(QStringLiteral("sfdd"), QStringLiteral("事发地点"), QStringLiteral("Edit5")),
                Field(QStringLiteral("sgsm"), QStringLiteral("事故说明"), QStringLiteral("Edit6")),
                status,
                result,
                Field(QStringLiteral("dsr"), QStringLiteral("定损人"), QStringLiteral("Edit9")),
                Field(QStringLiteral("xld"), QStringLiteral("修理地点"), QStringLiteral("Edit10")),
                Field(QStringLiteral("zrrd"), QStringLiteral("责任认定"), QStringLiteral("Edit11")),
                NumberField(QStringLiteral("bxpje"), QStringLiteral("保险赔金额"), QStringLiteral("Edit12")),
                Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit13"))};
    // AccidentRecord asks whether a record is being added, the opposite of this flag. Without the
    // negation the edit dialog would demand bxpje and the add dialog would not.
    s.record = Records::AccidentRecord(!edit);
    s.isEdit = edit;
    s.firstField = QStringLiteral("Edit1");
    if (!edit) s.todayColumns = {QStringLiteral("drq")};
    s.editMessage = QStringLiteral("修成功成功！");   // the accident dialog's own wording, as clerks know it
    return s;
}

ListWindowSpec accidentList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("事故查询");
    s.table = Tables::RecordTable(QStringLiteral("cl_sgb"), QStringLiteral("drq"), Master::Match::Prefix,
                                  Tables::FleetScope::NoFleetScope);
    s.boxes = {{QStringLiteral("车牌号"), QStringLiteral("Edit1")},
               {QStringLiteral("事故日期从"), QStringLiteral("Edit2"), SearchBoxSpec::Date},
               {QStringLiteral("到"), QStringLiteral("Edit3"), SearchBoxSpec::Date}};
    // Both numbers are positions in s.boxes: the start date at 1 points to the end date at 2.
    // Adjust them when a box is added or moved.
    s.boxes[1].pickNext = 2;
    s.columns = Columns({{"wjclh", "文件处理编号"}, {"cphm", "车牌号码"}, {"jsrxm", "驾驶员"}, {"drq", "事故日期"},
                         {"sfdd", "事发地点"}, {"sgsm", "事故说明"}, {"clqk", "处理情况"}, {"cljg", "处理结果"},
                         {"dsr", "定损人"}, {"xld", "修理点"}, {"zrrd", "责任认定"}, {"bxpje", "保险赔金额"},
                         {"bz", "备注"}, {"czy", "操作员"}});
    s.closeCaption = QStringLiteral("返回");
    s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
    s.enforceModifyRight = true;
    s.wheelMovesRow = true;
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plate;
    // The delete goes through DeleteAccident so that the photo rows go too. iid is not among the
    // shown columns, so the row's values must still carry it.
    s.deleteOrder = {Master::DeleteRun(
        [](const Master::Values& row) { Records::DeleteAccident(row.value(QStringLiteral("iid")).toLongLong()); })};
    s.addForm = [](QWidget* owner) { return new TFormxzsg(owner); };
    s.editForm = [](QWidget* owner) { return new TFormxgsg(owner); };
    return s;
}

}  // namespace

AccidentForm::AccidentForm(bool edit, QWidget* parent) : MasterForm(accidentForm(edit), parent) {
    PictureSection::Fields decl;
    decl.pathLabel = QStringLiteral("照片位置");
    decl.pathName = QStringLiteral("Edit14");
    m_photo = new PictureSection(decl, this);
    PictureBox* box = m_photo->box();
    // With this policy Qt builds the context menu from the box's own actions, so adding them below
    // is enough.
    box->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* choose = new QAction(QStringLiteral("选择照片"), box);
    choose->setObjectName(QStringLiteral("N1"));
    auto* separator = new QAction(box);
    separator->setSeparator(true);
    auto* remove = new QAction(QStringLiteral("删除照片"), box);
    remove->setObjectName(QStringLiteral("N3"));
    box->addActions({choose, separator, remove});
    connect(choose, &QAction::triggered, this, [this] { choosePhoto(); });
    connect(remove, &QAction::triggered, this, [this] { deletePhoto(); });
    if (!edit) {
        auto* hint = new QLabel(QStringLiteral("提示：右键可选择\n照片！"), m_photo);
        hint->setStyleSheet(QStringLiteral("color: red"));
        // Index 1 puts the hint after the first item of the section. The cast holds only while
        // PictureSection uses a QHBoxLayout.
        static_cast<QHBoxLayout*>(m_photo->layout())->insertWidget(1, hint);
    }
    addSection(m_photo);
}

void AccidentForm::choosePhoto() { m_photo->chooser()->choose(); }

// Only empties the box and sets the flag; the stored photo stays until the save, so closing the
// dialog without saving keeps it.
void AccidentForm::deletePhoto() {
    m_photo->clear();
    m_photoDeleted = true;
}

void AccidentForm::clearFields() {
    MasterForm::clearFields();
    m_photo->clear();
    // A flag left set would carry one record's deletion over to the next save.
    m_photoDeleted = false;
}

void AccidentForm::showStoredPhoto() {
    // An accident without a photo (or a file that cannot be written) opens with an empty
    // box and no path, so the save keeps what is stored.
    m_photo->clear();
    // The bytes are tested first, so an accident without a photo does not overwrite the shared
    // file. rowId() must already be set when this runs.
    if (Records::AccidentPhotoBytes(rowId()).isEmpty() || !Records::WriteAccidentPhotoFile(rowId())) return;
    m_photo->chooser()->load(QFileInfo(Records::AccidentPhotoFile()).absoluteFilePath());
}

std::optional<Master::Refusal> AccidentForm::writeRecord(const Master::Texts& texts, qint64* iid) {
    Records::AccidentPhoto photo;
    // A chosen picture outranks the flag: after a delete followed by a new choice the flag is
    // still true, yet the action is Replace. With neither, the default Keep stands.
    if (const auto bytes = m_photo->chooser()->bytesToStore()) {
        photo = Records::AccidentPhoto::replace(*bytes);
    } else if (m_photoDeleted) {
        photo = Records::AccidentPhoto::remove();
    }
    // An edit already has its row id, so *iid is filled only for a new accident.
    if (editing()) return Records::EditAccident(texts, rowId(), photo);
    return Records::AddAccident(texts, photo, iid);
}

TFormxzsg::TFormxzsg(QWidget* parent) : AccidentForm(false, parent) { setObjectName(QStringLiteral("TFormxzsg")); }

TFormxgsg::TFormxgsg(QWidget* parent) : AccidentForm(true, parent) { setObjectName(QStringLiteral("TFormxgsg")); }

TFormsgcx::TFormsgcx(QWidget* parent) : MasterListWindow(accidentList(), parent) {
    setObjectName(QStringLiteral("TFormsgcx"));
}

QDialog* TFormsgcx::createEditForm() {
    // The base call comes first because the photo is looked up by the form's row id. The cast
    // relies on the editForm factory in accidentList() making an AccidentForm.
    auto* form = static_cast<AccidentForm*>(MasterListWindow::createEditForm());
    form->showStoredPhoto();
    return form;
}
