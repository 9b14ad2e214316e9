/*
 * Builds the notice list and the dialog that adds or edits one notice, mostly by filling specs
 * that the shared master-data window classes run. The list window turns its spec into boxes,
 * columns and buttons, and its add and edit buttons create a dialog that receives the list as
 * owner. After a save the dialog reopens the list, so the grid shows the stored rows. The
 * constructors then copy the generated widgets into named members, which ties them to the field
 * names and box positions in the specs.
 */
#include "system/notice_windows.h"

#include "core/ui/flowlayout.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/ui/widgetkit.h"
#include "system/notices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Both dialogs share this form; just the caption and isEdit depend on editing. The field keys bz1,
// gbnr and fjr have to match the columns of NoticeRecord(), which checks and writes them.
FormSpec noticeForm(bool editing) {
    FormSpec s;
    s.caption = editing ? QStringLiteral("修改通知") : QStringLiteral("新增通知");
    s.fields = {Field(QStringLiteral("bz1"), QStringLiteral("通知标题"), QStringLiteral("Edit1")),
                MemoField(QStringLiteral("gbnr"), QStringLiteral("通知内容"), QStringLiteral("Memo1")),
                ComboField(QStringLiteral("fjr"), QStringLiteral("发件人"), QStringLiteral("ComboBox1"), {})};
    s.record = NoticeRecord();
    s.isEdit = editing;
    s.columnsPerRow = 1;
    s.firstField = QStringLiteral("Edit1");
    s.closeCaption = QStringLiteral("取消");
    s.editMessage.clear();
    return s;
}

ListWindowSpec noticeList() {
    ListWindowSpec s;
    s.caption = QStringLiteral("通知查询");
    s.table.table = QStringLiteral("cl_gbb");
    s.table.load = Tables::AllRows(s.table.table);   // every notice first
    s.table.fleet = Tables::FleetScope::NoFleetScope;
    s.table.search = NoticeSearch();
    SearchBoxSpec from{QStringLiteral("通知发布日期从"), QStringLiteral("Edit2"), SearchBoxSpec::Date};
    from.pickerName = QStringLiteral("BitBtn8");
    from.pickNext = 2;
    SearchBoxSpec to{QStringLiteral("到"), QStringLiteral("Edit3"), SearchBoxSpec::Date};
    to.pickerName = QStringLiteral("BitBtn9");
    to.pickNext = 3;
    // The order is a contract: NoticeSearch() reads the title from box 0, the dates from 1 and 2
    // and the sender from 3, and the window's constructor fetches its members by the same numbers.
    // A box inserted in the middle means changing both.
    s.boxes = {{QStringLiteral("输入通知标题(支持模糊查询)"), QStringLiteral("Edit1")},
               from,
               to,
               {QStringLiteral("发布人"), QStringLiteral("ComboBox1"), SearchBoxSpec::Combo}};
    s.columns = {{QStringLiteral("bz1"), QStringLiteral("标题"), 200},
                 {QStringLiteral("gbnr"), QStringLiteral("通知内容"), 360},
                 {QStringLiteral("rq"), QStringLiteral("时间"), 140},
                 {QStringLiteral("fjr"), QStringLiteral("发件人"), 90}};
    s.buttonNames = {{ListWindowSpec::Search, QStringLiteral("BitBtn1"), {}},
                     {ListWindowSpec::Add, QStringLiteral("BitBtn2"), {}},
                     {ListWindowSpec::Edit, QStringLiteral("BitBtn3"), QStringLiteral("修改或阅读")},
                     {ListWindowSpec::Delete, QStringLiteral("BitBtn4"), {}},
                     {ListWindowSpec::Export, QStringLiteral("BitBtn5"), {}},
                     {ListWindowSpec::Close, QStringLiteral("BitBtn7"), QStringLiteral("退出")}};
    s.buttonsOnOwnRow = true;
    s.statusName = QStringLiteral("StatusBar1");
    s.countName = QStringLiteral("countLabel");
    s.exportXlsx = true;
    s.afterSave = ListWindowSpec::AfterSave::Reopen;   // the list keeps its filter
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plain;
    s.deleteText = QStringLiteral("您确定要删除此条记录吗？");
    // qobject_cast gives null when the owner is not this list window; the dialog's constructor
    // accepts that and then works without a list.
    s.addForm = [](QWidget* owner) { return new TFormxztz(qobject_cast<TFormgbtzcx*>(owner)); };
    s.editForm = [](QWidget* owner) { return new TFormxgtz(qobject_cast<TFormgbtzcx*>(owner)); };
    return s;
}

// The sender box offers the employees' names.
void fillSenders(QComboBox* box) { FillChoicesOnUse(box, [] { return NoticeSenders(); }); }

}  // namespace

NoticeDialog::NoticeDialog(TFormgbtzcx* list, bool editing) : MasterForm(noticeForm(editing), list) {
    setObjectName(editing ? QStringLiteral("TFormxgtz") : QStringLiteral("TFormxztz"));
    // The widgets were made by the base class from the spec, so these lookups need the same keys.
    // The cast also depends on the field kind: gbnr must stay a memo, because Memo1 is used
    // without a null test below.
    Edit1 = qobject_cast<QLineEdit*>(field(QStringLiteral("bz1")));
    Memo1 = qobject_cast<QPlainTextEdit*>(field(QStringLiteral("gbnr")));
    ComboBox1 = qobject_cast<QComboBox*>(field(QStringLiteral("fjr")));
    fillSenders(ComboBox1);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BitBtn1 = saveButton();
    BitBtn2 = closeButton();
    resize(460, 340);
    // Without a list there is nothing to reopen and no current row to read, so an editing dialog
    // stays unfilled.
    if (!list) return;
    setAfterSave([list] { list->reopenList(); });
    if (editing) fill(list->qgbtzcx);
}

TFormgbtzcx::TFormgbtzcx(QWidget* parent) : MasterListWindow(noticeList(), parent), qgbtzcx(m_list) {
    setObjectName(QStringLiteral("TFormgbtzcx"));
    resize(900, 560);
    Edit1 = box(0);
    Edit2 = box(1);
    Edit3 = box(2);
    ComboBox1 = combo(3);
    BitBtn1 = button(ListWindowSpec::Search);
    BitBtn2 = button(ListWindowSpec::Add);
    BitBtn3 = button(ListWindowSpec::Edit);
    BitBtn4 = button(ListWindowSpec::Delete);
    BitBtn5 = button(ListWindowSpec::Export);
    BitBtn7 = button(ListWindowSpec::Close);
    BitBtn6 = addButton(QStringLiteral("清空"), QStringLiteral("BitBtn6"), BitBtn7);   // 退出 comes last
    countLabel = m_count;
    DBGrid1 = grid();
    connect(BitBtn6, &QPushButton::clicked, this, [this] { Guarded([&] { clearAll(); }); });

    // The last 30 days stand in the date boxes; the first load lists every notice.
    const QDate today = QDate::currentDate();
    // Counted back from one reading of the clock: on 31 March the boxes show 1 March and 31 March.
    Edit2->setText(Fmt::date(today.addDays(-30)));
    Edit3->setText(Fmt::date(today));
    ComboBox1->setMinimumWidth(100);
    fillSenders(ComboBox1);
}

// Does nothing, and asks nothing, while the list is closed or shows no row. Once confirmed, the
// deletion covers the whole table, whatever filter the list has at that moment.
void TFormgbtzcx::clearAll() {
    if (!qgbtzcx.isOpen() || qgbtzcx.isEmpty()) return;
    if (!Prompt::ask(QStringLiteral("您确定要清空所有通知数据吗？"))) return;
    DeleteAllNotices();
    reopenList();
}
