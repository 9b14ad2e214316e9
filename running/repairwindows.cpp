/*
 * Two list windows over the repair data are set up here, each by passing a filled ListWindowSpec
 * to MasterListWindow and then picking up its edit boxes by index. TFormwbcx shows the orders with
 * the lines of the current one and opens TFormqcgl to add or edit; a save signalled by that dialog
 * runs the search again and finds the order by its number djh. TFormpjtj sums parts per plate and
 * part and has no editing. The queries come from Repairs, and the boxes stand in the order its
 * searches name them.
 */
#include "running/repairwindows.h"

#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/listgroups.h"
#include "running/repairorder.h"
#include "running/repairs.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>

namespace {

QList<GridColumn> lineColumns() {
    return Columns({{"cphm", "车牌号码"}, {"wxxm", "维修项目"}, {"pjbm", "配件编码"}, {"Pjmc", "配件名称"},
                    {"Xhgg", "规格"}, {"dw", "单位"}, {"Dj", "单价"}, {"Sl", "数量"}, {"Clf", "材料费"},
                    {"gsf", "工时费"}, {"Hjje", "小计金额"}, {"djrq", "日期"}});
}

}  // namespace

// ---------------------------------------------------------------- repair list

TFormwbcx::TFormwbcx(QWidget* parent)
    : MasterListWindow(
          [this] {
              // This lambda runs while the base class argument is being built, before
              // MasterListWindow exists. Here `this` may be captured for later callbacks, but no
              // member may be touched yet.
              ListWindowSpec s;
              s.caption = QStringLiteral("维保信息管理");
              s.table.table = QStringLiteral("cl_wbjlb");
              s.table.search = Repairs::OrderSearch();
              // The positions count: box(0) to box(2) below and the search of OrderSearch (plate,
              // date from, date to) follow this order.
              s.boxes = {{QStringLiteral("车牌号码"), QStringLiteral("Edit1")},
                         DateBox(QStringLiteral("登记日期从"), QStringLiteral("Edit2"), QStringLiteral("BitBtn6"), 2),
                         DateBox(QStringLiteral("到"), QStringLiteral("Edit3"), QStringLiteral("BitBtn7"))};
              s.buttons = ListWindowSpec::Search | ListWindowSpec::Add | ListWindowSpec::Edit |
                          ListWindowSpec::Export | ListWindowSpec::Close;
              s.buttonNames = BitBtnNames(s.buttons);
              s.columns = Columns({{"sscd", "所属车队"}, {"Cphm", "车牌号码"}, {"wbfy", "维保费用"},
                                   {"wblc", "本次维保里程"}, {"xcwblc", "下次维保里程"}, {"xcbyrq", "下次维保日期"},
                                   {"drq", "登记日期"}, {"bz", "备注"}});
              s.firstLoad = ListWindowSpec::FirstLoad::OwnQuery;
              s.enforceModifyRight = true;
              // The value panel shows the cost of the current order's lines.
              s.countLabel = QStringLiteral("维护费用：");
              s.statusName = QStringLiteral("StatusBar1");
              s.countName = QStringLiteral("sbValue");
              DetailSpec d;
              d.columns = lineColumns();
              // Fills the lower grid for the current order and shows its cost, the sum of Hjje.
              // Lines of 120 and 80.5 show 200.5; an order without lines shows 0.
              d.load = [this](Query& detail, const Query& list) {
                  Repairs::OpenOrderLines(detail, list.str(QStringLiteral("djh")));
                  double sum = 0;
                  // Summing leaves the query past its last row, so it is moved back to the first
                  // one afterwards for the grid.
                  for (detail.first(); !detail.eof(); detail.next()) sum += detail.num(QStringLiteral("Hjje"));
                  detail.first();
                  m_count->setText(Fmt::number(sum));
              };
              s.detail = d;
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormwbcx"));
    GroupDetail(this, QStringLiteral("维修配件信息"));
    Edit1 = box(0);
    Edit2 = box(1);
    Edit3 = box(2);
}

void TFormwbcx::loadAll() {
    // The base load has to come first: the detail callback writes to the same m_count label, and
    // the count set below must be the last text written.
    MasterListWindow::loadAll();
    // On opening the value panel counts the orders; a query or a click shows the current
    // order's cost.
    m_count->setText(QString::number(m_list.isOpen() ? m_list.rowCount() : 0));
}

QDialog* TFormwbcx::createAddForm() {
    auto* d = new TFormqcgl(this);
    // The dialog is cleared before it is shown, so a new order starts from its blank state.
    d->reset();
    // The list follows what was saved in the dialog.
    followSaves(d);
    // Runs on closing by any route, saved or cancelled. The edit path refreshes in afterEdit
    // instead.
    connect(d, &QDialog::finished, this, [this] { Guarded([this] { runSearch(); }); });
    return d;
}

// Shared by the add and edit dialogs. The window is the connection's context object, so the
// connection ends with it, and the dialog pointer is used only while that dialog is emitting.
void TFormwbcx::followSaves(TFormqcgl* d) {
    // Each save of the dialog shows at once in the list behind it, on the order saved.
    connect(d, &TFormqcgl::orderChanged, this, [this, d] {
        // The number is read from the dialog after the save, since a new order can be stored under
        // another number than first offered. If the search boxes exclude the order, locate fails
        // and the grid is not moved to it.
        Guarded([&] {
            runSearch();
            refresh();
            if (m_list.locate(QStringLiteral("djh"), d->Edit20->text())) m_grid->showQueryRow();
        });
    });
}

QDialog* TFormwbcx::createEditForm() {
    auto* d = new TFormqcgl(this);
    d->reset();
    // Fills the cleared dialog from the current list row, so the list must still stand on the
    // order to edit.
    d->openOrder(m_list);
    // Kept for afterEdit, because the searches run after a save can leave the list on another row.
    m_editedNumber = m_list.str(QStringLiteral("djh"));
    followSaves(d);
    return d;
}

void TFormwbcx::afterEdit() {
    // A re-saved order has a new row id: the list goes back to it by its number.
    runSearch();
    if (m_list.locate(QStringLiteral("djh"), m_editedNumber)) m_grid->showQueryRow();
}

// ---------------------------------------------------------------- parts statistics

TFormpjtj::TFormpjtj(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("维修配件统计");
              s.table.table = QStringLiteral("cl_wbpjb");
              s.table.search = Repairs::PartsStatisticsSearch();
              s.boxes = {{QStringLiteral("输入车牌号"), QStringLiteral("Edit1")},
                         {QStringLiteral("配件名称"), QStringLiteral("Edit2")},
                         DateBox(QStringLiteral("日期从"), QStringLiteral("Edit3"), QStringLiteral("BitBtn4"), 3),
                         DateBox(QStringLiteral("到"), QStringLiteral("Edit4"), QStringLiteral("BitBtn5"))};
              // No add or edit button: a row is a total over many order lines, not one stored
              // record.
              s.buttons = ListWindowSpec::Search | ListWindowSpec::Export | ListWindowSpec::Close;
              s.buttonNames = {{ListWindowSpec::Search, QStringLiteral("BitBtn1"), QStringLiteral("统计")},
                               {ListWindowSpec::Export, QStringLiteral("BitBtn2"), QStringLiteral("导出Excel")},
                               {ListWindowSpec::Close, QStringLiteral("BitBtn3"), QStringLiteral("返回")}};
              s.columns = Columns({{"cphm", "车牌号"}, {"pjbm", "配件编码"}, {"pjmc", "配件名称"},
                                   {"xhgg", "型号规格"}, {"sl", "数量"}, {"hjje", "金额"}});
              s.countLabel.clear();
              s.wheelMovesRow = true;
              // Nothing is totalled before 统计.
              s.listing = [](Query& q) { q.close(); };
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormpjtj"));
    Edit1 = box(0);
    Edit2 = box(1);
    Edit3 = box(2);
    Edit4 = box(3);
    // The span starts 30 days back and ends today: opened on 31 March it reads 1 March to 31
    // March. Setting the texts only prepares the search, which waits for the button.
    Edit3->setText(Fmt::date(QDate::currentDate().addDays(-30)));
    Edit4->setText(Fmt::date(QDate::currentDate()));
}
