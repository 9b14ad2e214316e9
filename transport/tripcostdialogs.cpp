/*
 * Builds the dialogs that record a trip's costs (fuel, other fees one by one or in a batch, tyres,
 * repairs, washes), those that correct a single cost line, and the upkeep of the fee name
 * catalogue x_fymcb2. The forms describe their fields in a FormSpec; the entered texts come back
 * through saveCost or writeRecord, which pass them to the matching save function and return its
 * refusal, if there is one. The single fee form, the batch dialog and the list window all read the
 * catalogue, and edits in the batch grid go straight back into it.
 */
#include "transport/tripcostdialogs.h"
#include "core/ui/keyboard.h"

#include "core/ui/datepicker.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "core/ui/widgetkit.h"
#include "core/ui/listgroups.h"
#include "masterdata/lookupdialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace TripCosts;
using namespace CostForms;

// ================================================================ fuel

TFormbtjygl::TFormbtjygl(QWidget* owner)
    : TripCostForm(
          [] {
              // The lambda is called on the spot because the base constructor needs the finished
              // spec before this object has members of its own. The payment combo is closed to
              // typing, so its value is one of kPaymentKinds.
              FieldSpec payment = ComboField(QStringLiteral("fkfs"), QStringLiteral("付款方式"), QStringLiteral("ComboBox1"),
                                             kPaymentKinds);
              payment.comboEditable = false;
              payment.hint = QStringLiteral("先选择好付款方式");
              FieldSpec card = LookupField(QStringLiteral("ykbh"), QStringLiteral("油卡编号"), QStringLiteral("Edit7"),
                                           Lookups::Kind::FuelCard, QStringLiteral("ykbh"));
              // Each pair names a column of the picked card and the form field that receives it:
              // ykdw goes to yqzmc and dqye to jyqkye. The balance field is read only, so the user
              // sees it but can't type over it.
              card.copies = {{QStringLiteral("ykdw"), QStringLiteral("yqzmc")},
                             {QStringLiteral("dqye"), QStringLiteral("jyqkye")}};
              FieldSpec price = NumberField(QStringLiteral("dj"), QStringLiteral("单价"), QStringLiteral("Edit12"));
              FieldSpec amount = NumberField(QStringLiteral("je"), QStringLiteral("金额"), QStringLiteral("Edit13"));
              FieldSpec litres = NumberField(QStringLiteral("jyl"), QStringLiteral("加油量"), QStringLiteral("Edit14"));
              FormSpec s = costSpec(
                  QStringLiteral("本趟加油管理"), DocKind::TripFuel, QStringLiteral("cl_jyjlb"),
                  {VehicleField(QStringLiteral("cphm"), QStringLiteral("车牌号码"), QStringLiteral("Edit6"),
                                Lookups::VehicleChoice::Available),
                   payment, card,
                   readOnly(Field(QStringLiteral("jyqkye"), QStringLiteral("油卡余额"), QStringLiteral("Edit8"))),
                   Field(QStringLiteral("yqzmc"), QStringLiteral("油卡所在单位"), QStringLiteral("Edit9"),
                         FieldSpec::PartnerUnit),
                   DateField(QStringLiteral("jydrq"), QStringLiteral("加油日期"), QStringLiteral("Edit10"), {},
                             QStringLiteral("ComboBox1")),
                   Field(QStringLiteral("ylbh"), QStringLiteral("油料标号"), QStringLiteral("Edit11"), FieldSpec::CodeName),
                   price, amount, litres, Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit15")),
                   handlerField(QStringLiteral("Edit16"))},
                  {}, QStringLiteral("保存"));
              s.todayColumns = {QStringLiteral("jydrq")};
              s.firstField = QStringLiteral("Edit6");
              return s;
          }(),
          QStringLiteral("cphm"), owner) {
    setObjectName(QStringLiteral("TFormbtjygl"));
    saveButton()->setObjectName(QStringLiteral("BitBtn5"));
    // The rules need the finished form and the calculate button, so they are installed in the
    // constructor body, once the base has built the fields.
    InstallFuelAmountRules(this, addButton(QStringLiteral("计算加油量"), QStringLiteral("BitBtn7")));
}

// FuelFillOf sees only the texts of the fields, and the trip isn't one of them. It has to be set
// from trip() before SaveFuel, or the fuel record would be saved without its trip.
std::optional<Master::Refusal> TFormbtjygl::saveCost(const Master::Texts& t, Saved* saved) {
    FuelFill f = FuelFillOf(t);
    f.trip = trip();
    return SaveFuel(f, saved);
}

// ================================================================ other fees

TFormbtqtfy::TFormbtqtfy(QWidget* owner)
    : TripCostForm(
          [] {
              // The combo starts without choices because the names come from the catalogue;
              // reloadNames fills it once the widgets exist.
              FieldSpec name = ComboField(QStringLiteral("qtfymc"), QStringLiteral("费用项目名称"), QStringLiteral("ComboBox1"), {});
              return costSpec(QStringLiteral("本赸运输其它费用管理"), DocKind::TripOtherFee, QStringLiteral("x_btqtfyb"),
                              {scopedVehicle(QStringLiteral("车牌号码"), QStringLiteral("Edit1")), name,
                               Field(QStringLiteral("fylx"), QStringLiteral("费用类型"), QStringLiteral("Edit2")),
                               NumberField(QStringLiteral("xhje"), QStringLiteral("本次消费金额"), QStringLiteral("Edit3")),
                               Field(QStringLiteral("bzsm"), QStringLiteral("备注"), QStringLiteral("Edit4")),
                               DateField(QStringLiteral("drq"), QStringLiteral("消费日期"), QStringLiteral("Edit5")),
                               handlerField(QStringLiteral("Edit6"))},
                              QStringLiteral("保存成功！"));
          }(),
          QStringLiteral("cphm"), owner) {
    setObjectName(QStringLiteral("TFormbtqtfy"));
    // The cast holds only while qtfymc is declared with ComboField above; another kind of field
    // would make it invalid here and in reloadNames.
    auto* names = static_cast<QComboBox*>(field(QStringLiteral("qtfymc")));
    names->setMaxVisibleItems(29);
    reloadNames();
    // Choosing or typing a name fills its category and default amount.
    connect(names, &QComboBox::editTextChanged, this, [this](const QString& name) {
        Guarded([&] {
            // An emptied name clears the category but leaves the amount as it is, and skips the
            // catalogue lookup.
            if (name.isEmpty()) {
                setText(QStringLiteral("fylx"), QString());
                return;
            }
            // This runs at every change of the text, so at each typed letter as well, and
            // overwrites both fields. An amount that differs from the catalogue therefore has to
            // be entered after the name: 80 typed first is replaced as soon as a name is typed or
            // chosen.
            const FeeEntry e = CatalogueEntry(name);
            setText(QStringLiteral("fylx"), e.fylx);
            setText(QStringLiteral("xhje"), e.je);
        });
    });
    QPushButton* add = addButton(QStringLiteral("添加费用名称"), QStringLiteral("BitBtn3"));
    connect(add, &QPushButton::clicked, this, [this] {
        Guarded([&] {
            TFormxzfymc editor(this);
            // The result of exec() is ignored on purpose of the editor's flow: it doesn't accept
            // after adding a name, so names may be new even when it is closed by its close button.
            // The list is reread in either case, and then the form starts a new record.
            editor.exec();
            reloadNames();
            startNew();
        });
    });
}

// Rebuilds the choices from the catalogue while keeping what stands in the edit line. The query is
// opened before the list is cleared, so an exception from it leaves the old choices in place.
void TFormbtqtfy::reloadNames() {
    auto* names = static_cast<QComboBox*>(field(QStringLiteral("qtfymc")));
    Query q;
    q.sql(QStringLiteral("select  * from x_fymcb2 order by fymc ")).open();
    const QString typed = names->currentText();
    // Without the block, clear() and setEditText() would emit editTextChanged, and the handler
    // from the constructor would look the name up and overwrite the category and amount.
    const QSignalBlocker quiet(names);
    names->clear();
    for (q.first(); !q.eof(); q.next()) names->addItem(q.str(QStringLiteral("fymc")));
    // Adding to an empty combo selects its first item. Dropping that selection and putting the
    // text back keeps the user's entry, even when the catalogue has no such name.
    names->setCurrentIndex(-1);
    names->setEditText(typed);
}

// The values go in by position: trip, djh, cphm, name, category, amount, date, handler, remark.
// After the trip they are all plain texts, so the compiler wouldn't notice two of them swapped.
std::optional<Master::Refusal> TFormbtqtfy::saveCost(const Master::Texts& t, Saved* saved) {
    return SaveOtherFee({trip(), t.value(QStringLiteral("djh")), t.value(QStringLiteral("cphm")),
                         t.value(QStringLiteral("qtfymc")), t.value(QStringLiteral("fylx")),
                         t.value(QStringLiteral("xhje")), t.value(QStringLiteral("drq")), t.value(QStringLiteral("jsr")),
                         t.value(QStringLiteral("bzsm"))},
                        saved);
}

// A dialog built by hand instead of from a FormSpec. A click on a category at the left makes
// showCategory fill the entries at the right, edits there pass through writeBack, and save
// collects the ticked rows for the trip chosen in the TripBox.
TFormbtqtfypl::TFormbtqtfypl(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormbtqtfypl"));
    setWindowTitle(QStringLiteral("本趟运输其它费用批量添加管理"));
    auto* outer = new QVBoxLayout(this);
    m_box = new TripBox(this);
    outer->addWidget(m_box);
    auto* unitRow = new QHBoxLayout;
    auto* unit = new QLineEdit(this);
    unit->setObjectName(QStringLiteral("Edit7"));
    unit->setReadOnly(true);
    unitRow->addWidget(new QLabel(QStringLiteral("单位"), this));
    unitRow->addWidget(unit);
    unitRow->addWidget(new QLabel(QStringLiteral("提示：请先点左下边的一条费用类别！"), this));
    outer->addLayout(unitRow);

    auto* grids = new QHBoxLayout;
    m_categoryGrid = new DataGrid(this, QStringLiteral("DBGrid1"), {{"fylx", "费用类别", 140}});
    m_categoryGrid->setQuery(&m_categories);
    connect(m_categoryGrid, &DataGrid::rowClicked, this, [this](qint64) {
        // The signal's row id isn't used; the category is read at the query's current row. The
        // checks cover a click when the query never opened, returned no rows or stands past its
        // end.
        if (m_categories.isOpen() && !m_categories.isEmpty() && !m_categories.eof())
            showCategory(m_categories.str(QStringLiteral("fylx")));
    });
    // Column 0 is the tick, 1 the category, 2 the name and 3 the amount. showCategory, writeBack
    // and save use these numbers directly, so a change of order has to reach all of them.
    m_entries = new QTableWidget(0, 4, this);
    m_entries->setObjectName(QStringLiteral("DBGrid2"));
    m_entries->setHorizontalHeaderLabels(
        {QStringLiteral("选择"), QStringLiteral("费用类别"), QStringLiteral("费用名称"), QStringLiteral("金额")});
    m_entries->horizontalHeader()->setStretchLastSection(true);
    // itemChanged fires for ticks and for changes made by code as well as for typed edits. That is
    // why writeBack checks the column and showCategory blocks signals while it fills the table.
    connect(m_entries, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { writeBack(item); });
    grids->addWidget(m_categoryGrid, 1);
    grids->addWidget(m_entries, 3);
    outer->addLayout(grids);

    auto* bottom = new QHBoxLayout;
    // Only the starting value is today; save passes on whatever text stands here.
    m_date = new QLineEdit(Fmt::date(QDate::currentDate()), this);
    m_date->setObjectName(QStringLiteral("Edit5"));
    m_handler = new QLineEdit(this);
    m_handler->setObjectName(QStringLiteral("Edit6"));
    bottom->addWidget(new QLabel(QStringLiteral("日期"), this));
    bottom->addWidget(m_date);
    bottom->addWidget(AttachDatePicker(m_date, QStringLiteral("BitBtn5")));
    bottom->addWidget(new QLabel(QStringLiteral("经手人"), this));
    bottom->addWidget(m_handler);
    QPushButton* pickHandler = NamedButton(this, QStringLiteral("BitBtn6"), QStringLiteral(">>>"));
    AttachPickerButton(m_handler, pickHandler);
    bottom->addWidget(pickHandler);
    connect(pickHandler, &QPushButton::clicked, this, [this] {
        Guarded([&] {
            // A picker closed without a choice returns no row, and the handler already entered
            // stays.
            if (const auto row = Lookups::Pick(Lookups::Kind::Employee, this))
                m_handler->setText(row->text(QStringLiteral("ygxm")));
        });
    });
    bottom->addStretch();
    QPushButton* ok = NamedButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定"));
    QPushButton* back = NamedButton(this, QStringLiteral("BitBtn2"), QStringLiteral("返回"));
    bottom->addWidget(ok);
    bottom->addWidget(back);
    outer->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);

    Guarded([&] {
        // Only categories that occur in the catalogue are listed, each once. The entries table
        // stays empty until one of them is clicked.
        m_categories.sql(QStringLiteral("select  distinct fylx from x_fymcb2 order by fylx  ")).open();
        m_categoryGrid->reload();
    });
}

// Replaces the entries with those of one category, in the order of their iid.
void TFormbtqtfypl::showCategory(const QString& category) {
    Guarded([&] {
        Query q;
        q.sql(QStringLiteral("select * from x_fymcb2 where fylx= :fylx order by iid ")).bind(QStringLiteral("fylx"), category).open();
        // Set only after the query has opened. If opening throws, m_category and the rows on
        // screen still belong together, which save relies on when it passes both.
        m_category = category;
        // Each setItem would otherwise emit itemChanged and send the row just read back to the
        // catalogue. The block is on the widget, not on its model, so the view still follows the
        // changes.
        const QSignalBlocker quiet(m_entries);
        // This drops the ticks too. A batch therefore covers one category: ticks set under one are
        // gone once another is clicked.
        m_entries->setRowCount(0);
        for (q.first(); !q.eof(); q.next()) {
            const int r = m_entries->rowCount();
            m_entries->insertRow(r);
            auto* tick = new QTableWidgetItem;
            // The flags leave out ItemIsEditable, so the cell offers a check box and no text
            // entry.
            tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            tick->setCheckState(Qt::Unchecked);
            m_entries->setItem(r, 0, tick);
            auto* type = new QTableWidgetItem(q.str(QStringLiteral("fylx")));
            type->setFlags(type->flags() & ~Qt::ItemIsEditable);
            m_entries->setItem(r, 1, type);
            auto* name = new QTableWidgetItem(q.str(QStringLiteral("fymc")));
            // The catalogue id travels with the name item, so writeBack still finds the row after
            // the name itself has been changed.
            name->setData(Qt::UserRole, q.integer(QStringLiteral("iid")));
            m_entries->setItem(r, 2, name);
            m_entries->setItem(r, 3, new QTableWidgetItem(Fmt::number(q.num(QStringLiteral("je")))));
        }
    });
}

// Stores an edited name or amount in the catalogue at once, before anything is saved for the trip.
// Leaving the dialog with 返回 doesn't take the change back.
void TFormbtqtfypl::writeBack(QTableWidgetItem* item) {
    const int column = item->column();
    if (column != 2 && column != 3) return;   // the tick stays in the dialog
    const int r = item->row();
    QTableWidgetItem* name = m_entries->item(r, 2);
    QTableWidgetItem* amount = m_entries->item(r, 3);
    // showCategory sets the name before the amount, so a row can lack one of the two while it is
    // being built.
    if (!name || !amount) return;
    // Name and amount go together even if only one was edited: changing 20 to 25 sends the row's
    // id, the unchanged name and "25".
    Guarded([&] { WriteBackCatalogueEntry(name->data(Qt::UserRole).toLongLong(), name->text(), amount->text()); });
}

void TFormbtqtfypl::save() {
    Guarded([&] {
        // The amounts and names as the grid shows them (each edit went back to the catalogue).
        QList<FeeEntry> ticked;
        // Every row was given a tick item by showCategory, so item(r, 0) isn't null. With three
        // rows and ticks on the first and third, two entries are collected. An empty list isn't
        // stopped here but goes to SaveOtherFeeBatch like any other.
        for (int r = 0; r < m_entries->rowCount(); ++r)
            if (m_entries->item(r, 0)->checkState() == Qt::Checked)
                ticked << FeeEntry{m_entries->item(r, 1)->text(), m_entries->item(r, 2)->text().trimmed(),
                                   m_entries->item(r, 3)->text().trimmed()};
        // A refusal shows its message and leaves the dialog open with the ticks, date and handler
        // as entered, so the user can correct them and try again.
        if (const auto r = SaveOtherFeeBatch(m_box->trip(), m_category, ticked, m_date->text(), m_handler->text())) {
            Prompt::warning(r->message);
            return;
        }
        // Reached only after a successful save: the current fleet follows the vehicle of the trip
        // just charged. accept() comes last, so a caller that sees Accepted knows the batch was
        // stored.
        CurrentFleet = Master::VehicleFleet(m_box->trip().cphm);
        Prompt::info(QStringLiteral("保存成功！"));
        accept();
    });
}

// ================================================================ tyres, repairs, washes

TFormbthlt::TFormbthlt(QWidget* owner)
    : TripCostForm(
          [] {
              FieldSpec tyre = LookupField(QStringLiteral("xbh"), QStringLiteral("新胎编号"), QStringLiteral("Edit3"),
                                           Lookups::Kind::Part, QStringLiteral("pjbm"));
              // Picking a part copies its pjmc into the tyre name and its xhgg into the model.
              // Both fields stay open to typing, so a tyre can be described without a pick or
              // corrected after one.
              tyre.copies = {{QStringLiteral("pjmc"), QStringLiteral("ltmc")}, {QStringLiteral("xhgg"), QStringLiteral("ltxh")}};
              return costSpec(
                  QStringLiteral("换轮胎管理"), DocKind::Tyre, QStringLiteral("cl_ltb"),
                  {VehicleField(QStringLiteral("cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit1"),
                                Lookups::VehicleChoice::AllInScope),
                   DateField(QStringLiteral("drq"), QStringLiteral("日期"), QStringLiteral("Edit2")), tyre,
                   Field(QStringLiteral("ltmc"), QStringLiteral("轮胎名称"), QStringLiteral("Edit4")),
                   Field(QStringLiteral("ltxh"), QStringLiteral("轮胎型号"), QStringLiteral("Edit5")),
                   Field(QStringLiteral("jbh"), QStringLiteral("旧胎编号"), QStringLiteral("Edit6")),
                   NumberField(QStringLiteral("je"), QStringLiteral("金额"), QStringLiteral("Edit7")),
                   Field(QStringLiteral("bzsm"), QStringLiteral("备注说明"), QStringLiteral("Edit8"))},
                  QStringLiteral("新增成功！"), QStringLiteral("保存"));
          }(),
          QStringLiteral("cphm"), owner) {
    setObjectName(QStringLiteral("TFormbthlt"));
}

// The order differs from SaveOtherFee: here the date follows the vehicle directly, and the amount
// comes just before the remark.
std::optional<Master::Refusal> TFormbthlt::saveCost(const Master::Texts& t, Saved* saved) {
    return SaveTyre({trip(), t.value(QStringLiteral("djh")), t.value(QStringLiteral("cphm")),
                     t.value(QStringLiteral("drq")), t.value(QStringLiteral("xbh")), t.value(QStringLiteral("ltmc")),
                     t.value(QStringLiteral("ltxh")), t.value(QStringLiteral("jbh")), t.value(QStringLiteral("je")),
                     t.value(QStringLiteral("bzsm"))},
                    saved);
}

// One form serves both repairs and washes. The lambda captures the kind parameter and not m_kind,
// because the base constructor runs before m_kind is initialised.
TripServiceForm::TripServiceForm(Kind kind, QWidget* owner)
    : TripCostForm(
          [kind] {
              // Captions, labels and the document kind hang on this flag, so a kind other than
              // Repair gets the wash wording, while the table comes from Info(kind). A further
              // kind would need its own choice at each of these places.
              const bool repair = kind == Kind::Repair;
              return costSpec(
                  repair ? QStringLiteral("本趟维修") : QStringLiteral("洗车费用管理"),
                  repair ? DocKind::TripRepair : DocKind::CarWash, Info(kind).table,
                  {scopedVehicle(QStringLiteral("车牌号码"), QStringLiteral("Edit1")),
                   Field(QStringLiteral("fymc"), repair ? QStringLiteral("维修名称") : QStringLiteral("项目名称"),
                         QStringLiteral("Edit2")),
                   NumberField(QStringLiteral("je"), repair ? QStringLiteral("本次维修金额") : QStringLiteral("本次金额"),
                               QStringLiteral("Edit3")),
                   Field(QStringLiteral("bzsm"), QStringLiteral("备注"), QStringLiteral("Edit4")),
                   DateField(QStringLiteral("drq"), QStringLiteral("日期"), QStringLiteral("Edit5")),
                   handlerField(QStringLiteral("Edit6"))},
                  QStringLiteral("保存成功！"));
          }(),
          QStringLiteral("cphm"), owner),
      m_kind(kind) {
    setObjectName(kind == Kind::Repair ? QStringLiteral("TFormxzbtwx") : QStringLiteral("TFormxzxc"));
}

// Repair and wash fill the same fields; m_kind tells SaveService which of the two is being stored.
std::optional<Master::Refusal> TripServiceForm::saveCost(const Master::Texts& t, Saved* saved) {
    return SaveService(m_kind,
                       {trip(), t.value(QStringLiteral("djh")), t.value(QStringLiteral("cphm")),
                        t.value(QStringLiteral("fymc")), t.value(QStringLiteral("je")), t.value(QStringLiteral("drq")),
                        t.value(QStringLiteral("jsr")), t.value(QStringLiteral("bzsm"))},
                       saved);
}

// ================================================================ line edits

namespace {

// The common part of the forms that correct a stored cost line: marked as an edit, with 确定 to save
// and no message text of their own. The close caption is 取消 unless the caller gives another.
FormSpec lineEditSpec(const QString& caption, const QString& table, QList<FieldSpec> fields,
                      const QString& closeCaption = QStringLiteral("取消")) {
    FormSpec s;
    s.caption = caption;
    s.fields = std::move(fields);
    s.record.table = table;
    s.isEdit = true;
    s.saveCaption = QStringLiteral("确定");
    s.closeCaption = closeCaption;
    s.editMessage.clear();
    return s;
}

// The two read-only fields show which trip and vehicle the line belongs to. They take the names
// Edit1 and Edit2, so the fields that follow start at Edit3.
QList<FieldSpec> lineHead() {
    return {readOnly(Field(QStringLiteral("wydjh"), QStringLiteral("物流单号"), QStringLiteral("Edit1"))),
            readOnly(Field(QStringLiteral("cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit2")))};
}

// Repair and wash lines differ only in the label of the name. The columns fymc, je and bzsm are
// the ones writeRecord reads in its default branch.
QList<FieldSpec> serviceLineFields(const QString& nameLabel) {
    return lineHead() + QList<FieldSpec>{Field(QStringLiteral("fymc"), nameLabel, QStringLiteral("Edit3")),
                                         NumberField(QStringLiteral("je"), QStringLiteral("金额"), QStringLiteral("Edit4")),
                                         Field(QStringLiteral("bzsm"), QStringLiteral("备注说明"), QStringLiteral("Edit5"))};
}

}  // namespace

// The kind is kept because the spec only describes the fields; writeRecord needs it to choose the
// edit function.
CostLineEdit::CostLineEdit(const FormSpec& decl, Kind kind, QWidget* owner) : MasterForm(decl, owner), m_kind(kind) {}

// Sends the texts to the edit function of the line's kind. The id parameter stays unnamed and
// unset, since an existing row is changed and no new one arises.
std::optional<Master::Refusal> CostLineEdit::writeRecord(const Master::Texts& t, qint64*) {
    const auto v = [&](const char* c) { return t.value(QString::fromLatin1(c)); };
    switch (m_kind) {
    // An other fee is passed on with the document number from the hidden field zddjh, where the
    // kinds below use rowId().
    case Kind::OtherFee: return EditOtherFee(v("zddjh"), v("fylx"), v("qtfymc"), v("lxmc"), v("xhje"));
    case Kind::Tyre: return EditTyre(rowId(), {v("je"), v("bzsm"), v("xbh"), v("ltmc"), v("ltxh"), v("jbh")});
    // Repair and wash share this branch, and EditService tells them apart by m_kind. A kind added
    // later would land here as well unless it gets its own case.
    default: return EditService(m_kind, rowId(), v("fymc"), v("je"), v("bzsm"));
    }
}

// The user can't see or fill the route and document number fields, yet writeRecord reads both.
// Their values have to be loaded along with the line, or the edit function receives empty texts.
Tformxgyh::Tformxgyh(QWidget* owner)
    : CostLineEdit(
          [] {
              // The categories are read while the form is being constructed, so a form already
              // open doesn't pick up ones added later.
              FieldSpec category = ComboField(QStringLiteral("fylx"), QStringLiteral("费用类别"), QStringLiteral("ComboBox1"),
                                              FeeCategories());
              FieldSpec route = Field(QStringLiteral("lxmc"), QStringLiteral("路线名称"), QStringLiteral("Edit3"));
              route.hidden = true;
              FieldSpec number = Field(QStringLiteral("zddjh"), QStringLiteral("单据号"), QStringLiteral("Edit4"));
              number.hidden = true;
              return lineEditSpec(QStringLiteral("修改一行信息"), QStringLiteral("x_btqtfyb"),
                                  {category, Field(QStringLiteral("qtfymc"), QStringLiteral("费用名称"), QStringLiteral("Edit1")),
                                   NumberField(QStringLiteral("xhje"), QStringLiteral("金额"), QStringLiteral("Edit2")),
                                   route, number},
                                  QStringLiteral("返回"));
          }(),
          Kind::OtherFee, owner) {
    setObjectName(QStringLiteral("Tformxgyh"));
}

TFormxghlt::TFormxghlt(QWidget* owner)
    : CostLineEdit(
          [] {
              FieldSpec tyre = LookupField(QStringLiteral("xbh"), QStringLiteral("新胎编号"), QStringLiteral("Edit3"),
                                           Lookups::Kind::Part, QStringLiteral("pjbm"));
              // The same copies as in the form for a new tyre: picking another part overwrites the
              // name and model stored with the line.
              tyre.copies = {{QStringLiteral("pjmc"), QStringLiteral("ltmc")}, {QStringLiteral("xhgg"), QStringLiteral("ltxh")}};
              return lineEditSpec(QStringLiteral("修改记录"), QStringLiteral("cl_ltb"),
                                  lineHead() + QList<FieldSpec>{
                                                   tyre,
                                                   Field(QStringLiteral("ltmc"), QStringLiteral("轮胎名称"), QStringLiteral("Edit4")),
                                                   Field(QStringLiteral("ltxh"), QStringLiteral("轮胎型号"), QStringLiteral("Edit5")),
                                                   Field(QStringLiteral("jbh"), QStringLiteral("旧胎编号"), QStringLiteral("Edit6")),
                                                   NumberField(QStringLiteral("je"), QStringLiteral("金额"), QStringLiteral("Edit7")),
                                                   Field(QStringLiteral("bzsm"), QStringLiteral("备注说明"), QStringLiteral("Edit8"))});
          }(),
          Kind::Tyre, owner) {
    setObjectName(QStringLiteral("TFormxghlt"));
}

// The table in the spec and the kind are given separately and have to mean the same cost, since
// writeRecord goes by the kind alone. The wash form below pairs them in the same way.
TFormxgbtwx::TFormxgbtwx(QWidget* owner)
    : CostLineEdit(lineEditSpec(QStringLiteral("修改记录"), QStringLiteral("x_btclwxb"),
                                serviceLineFields(QStringLiteral("维修名称"))),
                   Kind::Repair, owner) {
    setObjectName(QStringLiteral("TFormxgbtwx"));
}

TFormxgbtxc::TFormxgbtxc(QWidget* owner)
    : CostLineEdit(lineEditSpec(QStringLiteral("修改洗车"), QStringLiteral("x_btxcb"),
                                serviceLineFields(QStringLiteral("费用名称"))),
                   Kind::Wash, owner) {
    setObjectName(QStringLiteral("TFormxgbtxc"));
}

// ================================================================ fee names

TFormxzfymc::TFormxzfymc(QWidget* owner)
    : MasterForm(
          [] {
              FormSpec s;
              s.caption = QStringLiteral("费用名称设置");
              FieldSpec route = Field(QStringLiteral("lxmc"), QStringLiteral("路线名称"), QStringLiteral("Edit3"));
              // The route isn't shown but is carried along: createEditForm loads it from the list
              // and writeRecord passes it to SaveFeeName, so an edit doesn't lose it.
              route.hidden = true;
              s.fields = {ComboField(QStringLiteral("fylx"), QStringLiteral("费用类别"), QStringLiteral("ComboBox1"), {}),
                          Field(QStringLiteral("fymc"), QStringLiteral("费用名称"), QStringLiteral("Edit1")),
                          NumberField(QStringLiteral("je"), QStringLiteral("金额"), QStringLiteral("Edit2")), route};
              s.record.table = QStringLiteral("x_fymcb2");
              s.columnsPerRow = 1;
              // createEditForm sets the texts before the dialog is shown; clearing on show would
              // wipe them.
              s.clearOnShow = false;
              s.firstField = QStringLiteral("ComboBox1");
              return s;
          }(),
          owner) {
    setObjectName(QStringLiteral("TFormxzfymc"));
    // The category combo was declared without choices, and reset can reach it only after the base
    // has built the fields.
    Guarded([&] { reset(); });
}

// Rereads the categories, so one that was just saved with a new name is among the choices, and
// empties the category and the amount. The fee name is left as typed.
void TFormxzfymc::reset() {
    auto* box = static_cast<QComboBox*>(field(QStringLiteral("fylx")));
    box->clear();
    box->addItems(FeeCategories());
    // addItems into an empty combo selects the first category. Without this line and the next, a
    // new fee name would start out under it by default.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    setText(QStringLiteral("je"), QString());
}

// SaveFeeName receives texts and no row id. It reports through m_how whether it replaced an entry
// or added one, which afterWrite needs next.
std::optional<Master::Refusal> TFormxzfymc::writeRecord(const Master::Texts& t, qint64*) {
    return SaveFeeName(t.value(QStringLiteral("fylx")), t.value(QStringLiteral("fymc")), t.value(QStringLiteral("lxmc")),
                       t.value(QStringLiteral("je")), &m_how);
}

// A replaced entry ends the dialog, while an added one leaves it open and reset for the next name.
// The message tells the user which of the two happened.
void TFormxzfymc::afterWrite() {
    if (m_how == FeeNameSaved::Replaced) {
        Prompt::info(QStringLiteral("修改成功！"));
        accept();
        return;
    }
    reset();
    Prompt::info(QStringLiteral("新增成功！"));
}

TFormfymcgl::TFormfymcgl(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("费用名称设置");
              s.table.table = QStringLiteral("x_fymcb2");
              s.table.search.head = QStringLiteral("select * from x_fymcb2 where fymc like :fymc ");
              Search::Piece name;
              name.box = 0;
              name.params = {QStringLiteral("fymc")};
              // The head already contains :fymc, so the parameter has to be supplied even when the
              // name box is empty. The category piece is appended through its own box.
              name.always = true;
              s.table.search.pieces = {name, Search::ChoicePiece(1, QStringLiteral("fylx"), QStringLiteral("fylx"))};
              s.table.search.tail = QStringLiteral(" order by fymc ");
              s.table.load = Tables::AllRows(s.table.table, QStringLiteral("fymc"));
              // The catalogue is listed whole, without narrowing it to a fleet.
              s.table.fleet = Tables::FleetScope::NoFleetScope;
              s.firstLoad = ListWindowSpec::FirstLoad::OwnQuery;
              // The position of a box is its index: 0 is used by the name piece, 1 by the category
              // piece and by combo(1) in showEvent. Reordering the boxes means changing all three.
              s.boxes = {{QStringLiteral("费用名称"), QStringLiteral("Edit1")},
                         {QStringLiteral("费用类别"), QStringLiteral("ComboBox1"), SearchBoxSpec::Combo}};
              s.columns = Columns({{"fylx", "费用类别"}, {"fymc", "费用名称"}, {"je", "金额"}});
              s.buttons = ListWindowSpec::Search | ListWindowSpec::Add | ListWindowSpec::Edit | ListWindowSpec::Export |
                          ListWindowSpec::Close | ListWindowSpec::Delete;
              s.closeCaption = QStringLiteral("返回");
              s.buttonNames = {{ListWindowSpec::Export, {}, QStringLiteral("导出")}};
              s.countLabel.clear();
              s.deleteAsk = ListWindowSpec::DeleteAsk::Plain;
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormfymcgl"));
    // 查询 新增 修改 导出 返回 删除, in the group 查询条件.
    MoveButtonToEnd(button(ListWindowSpec::Delete));
    GroupFilters(this, QStringLiteral("查询条件"));
}

// Returns false, with nothing changed, when the user declines. The id is read from the current row
// before runSearch replaces the list.
bool TFormfymcgl::deleteCurrent() {
    if (!Prompt::ask(deleteQuestion())) return false;
    Master::DeleteRow(m_spec.table.table, m_list.integer(QStringLiteral("iid")));
    runSearch();   // the list as its filter gives it
    return true;
}

// Prepares the category box only while it is empty, so showing the window again keeps the filled
// list and the chosen category.
void TFormfymcgl::showEvent(QShowEvent* e) {
    if (QComboBox* categories = combo(1); categories && categories->count() == 0) {
        // Categories that could not be read are read again at the box's next use.
        categories->setMaxVisibleItems(22);
        FillOnUse(categories, [categories] {
            // Read before clear(): if the read throws, the box is left as it was.
            const QStringList read = FeeCategories();
            categories->clear();
            // The entry for all categories comes first and is selected, so two stored categories
            // give three choices and the box starts on 所有.
            categories->addItems(QStringList{QStringLiteral("所有")} + read);
            categories->setCurrentIndex(0);
        });
    }
    MasterListWindow::showEvent(e);
}

// Loads the whole table with the spec's load query and shows it, passing over the search boxes
// without emptying them.
void TFormfymcgl::loadAllFeeNames() {
    Tables::OpenWholeTable(m_list, m_spec.table, m_spec.table.load);
    refresh();
}

QDialog* TFormfymcgl::createAddForm() {
    auto* f = new TFormxzfymc(this);
    // The editor shows every fee name afterwards, whatever the filter.
    f->setAfterSave([this] { Guarded([&] { loadAllFeeNames(); }); });
    return f;
}

// Opens the add form with the current row's values. They are set after the constructor has run
// reset, which would otherwise empty the category and amount again.
QDialog* TFormfymcgl::createEditForm() {
    auto* f = new TFormxzfymc(this);
    for (const char* c : {"fylx", "fymc", "lxmc"}) f->setText(QString::fromLatin1(c), m_list.str(QString::fromLatin1(c)));
    // The amount is formatted from its number, while the three columns above are copied as text.
    f->setText(QStringLiteral("je"), Fmt::number(m_list.num(QStringLiteral("je"))));
    f->setAfterSave([this] { Guarded([&] { loadAllFeeNames(); }); });
    return f;
}
