/*
 * Builds the entry forms for costs tied to a transport trip: the two toll forms with their card
 * picker, plus the fuel amount rules a cost form can install. costSpec declares a form's fields
 * and target table, and TripCostForm puts the read-only trip group above them. On saving,
 * writeRecord calls the subclass's saveCost, which joins the field texts with the trip shown in
 * the group and returns either a refusal or nothing. A refusal leaves the entry as it is; after a
 * success, afterWrite starts the next one. The card picker and its caller work on one shared
 * Query, so the chosen row is read from that query once the dialog closes.
 */
#include "costs/costdialogs.h"

#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/keyboard.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "core/ui/widgetkit.h"
#include "masterdata/lookupdialogs.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Costs;
using namespace CostForms;

namespace {

// Fallback object names for the six trip fields, in the order TripBox builds them. A caller's
// shorter list is filled up from here: with two names given, fields 2 to 5 take theirs from this
// list. It must hold six entries, because the fallback is looked up even when the caller supplies
// a name.
const QStringList kTripNames = {QStringLiteral("edWydjh"), QStringLiteral("edHwmc"), QStringLiteral("edKsdm"),
                                QStringLiteral("edJsdm"),  QStringLiteral("edYsje"), QStringLiteral("edCphm")};

// A picker whose ">>>" stays shown, not only while its field has the focus.
FieldSpec shownPicker(FieldSpec f) {
    f.pickerShown = true;
    return f;
}

}  // namespace

// ================================================================ declarations

namespace CostForms {

FieldSpec handlerField(const QString& objectName) {
    return Field(QStringLiteral("jsr"), QStringLiteral("经手人"), objectName, FieldSpec::Employee);
}

FieldSpec readOnly(FieldSpec f) {
    f.readOnly = true;
    return f;
}

// The plate is read-only, so it comes from the vehicle picker and not from typing. TFormbtgsxj
// therefore wraps the field in shownPicker to keep the picker button in view.
FieldSpec scopedVehicle(const QString& label, const QString& objectName) {
    return readOnly(VehicleField(QStringLiteral("cphm"), label, objectName, Lookups::VehicleChoice::AllInScope));
}

FormSpec costSpec(const QString& caption, DocKind numbers, const QString& table, QList<FieldSpec> fields,
                  const QString& message, const QString& saveCaption) {
    FormSpec s;
    s.caption = caption;
    s.fields = std::move(fields);
    s.record.table = table;
    s.record.numbered = numbers;
    // The date column's name is fixed here, so a form declared through this function keeps its
    // date under drq, as both toll forms do.
    s.todayColumns = {QStringLiteral("drq")};
    s.addMessage = message;
    s.saveCaption = saveCaption;
    return s;
}

}  // namespace CostForms

// ================================================================ trip group

TripBox::TripBox(QWidget* parent, const QStringList& names, bool withButtons)
    : QGroupBox(QStringLiteral("本趟运输信息"), parent) {
    // The cost tabs and the one-trip page call the goods 货物类型, the cost dialogs 货物名称.
    const QStringList labels = {QStringLiteral("物流单号"),
                                withButtons ? QStringLiteral("货物类型") : QStringLiteral("货物名称"),
                                QStringLiteral("发车地址"), QStringLiteral("到达地址"), QStringLiteral("运输费"),
                                QStringLiteral("车牌号")};
    // The trip's columns the fields show, for their lengths.
    const QStringList columns = {QStringLiteral("djh"), QStringLiteral("hwmc"), QStringLiteral("ksdm"),
                                 QStringLiteral("jsdm"), QStringLiteral("je"),   QStringLiteral("cphm")};
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < labels.size(); ++i) {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        // Labels, columns, kTripNames and the value lists in setTrip() and trip() are matched by
        // index alone. A field added or moved in one of them must be changed in all of them.
        e->setObjectName(names.value(i, kTripNames.at(i)));
        LimitToColumn(e, QStringLiteral("cl_ysb"), columns.at(i));
        // Three label and edit pairs to a row: field 4 lands in row 1 with its label in column 2
        // and its edit in column 3. The pairs fill columns 0 to 5, which leaves column 6 free for
        // the buttons.
        grid->addWidget(new QLabel(labels.at(i), this), i / 3, (i % 3) * 2);
        grid->addWidget(e, i / 3, (i % 3) * 2 + 1);
        m_edits << e;
    }
    if (withButtons) {
        m_choose = NamedButton(this, QStringLiteral("btnChoose"), QStringLiteral("选择"));
        m_clear = NamedButton(this, QStringLiteral("btnClear"), QStringLiteral("重填"));
        grid->addWidget(m_choose, 0, 6);
        grid->addWidget(m_clear, 1, 6);
        // Only 重填 gets its action here. 选择 is merely created, so its click has to be connected by
        // whoever uses the box.
        connect(m_clear, &QPushButton::clicked, this, [this] { clear(); });
    }
}

void TripBox::setTrip(const Trip& t) {
    const QStringList v = {t.wydjh, t.hwmc, t.ksdm, t.jsdm, t.ysje, t.cphm};
    for (int i = 0; i < m_edits.size(); ++i) m_edits[i]->setText(v.at(i));
}

// Reads the trip back from the edits, so the widgets themselves are the store. What saveCost
// records is exactly the text on show, and the initialiser order must follow the members of Trip.
Trip TripBox::trip() const {
    return {m_edits[0]->text(), m_edits[1]->text(), m_edits[2]->text(),
            m_edits[3]->text(), m_edits[4]->text(), m_edits[5]->text()};
}

// ================================================================ cost form

TripCostForm::TripCostForm(const FormSpec& decl, const QString& plateColumn, QWidget* owner)
    : MasterForm(decl, owner), m_plateColumn(plateColumn) {
    m_box = new TripBox(this);
    m_outer->insertWidget(0, m_box);
}

// Hiding alone would not be enough: the saveCost overrides still read trip() from the hidden box,
// and an earlier trip would be saved with the cost.
void TripCostForm::withoutTrip() {
    m_box->clear();
    m_box->hide();
}

void TripCostForm::setTrip(const Trip& t) {
    m_box->setTrip(t);
    if (m_plateColumn.isEmpty()) return;   // the tolls take the card's or a looked-up plate
    // preset supplies the plate for entries started later, while setText puts it into the one now
    // open.
    preset(m_plateColumn, t.cphm);
    setText(m_plateColumn, t.cphm);
}

std::optional<Master::Refusal> TripCostForm::writeRecord(const Master::Texts& t, qint64*) {
    Saved saved;
    // The subclass does the actual saving. A refusal returns before CurrentFleet and the preset
    // plate are touched, so a failed save changes neither.
    auto r = saveCost(t, &saved);
    if (r) return r;
    CurrentFleet = saved.fleet;
    // The next cost is for the same vehicle, also one picked anew.
    if (!m_plateColumn.isEmpty()) preset(m_plateColumn, text(m_plateColumn));
    return std::nullopt;
}

// The form is already reset and focused when the message appears. A spec with an empty addMessage
// saves silently.
void TripCostForm::afterWrite() {
    startNew();
    focusFirst();
    if (!m_spec.addMessage.isEmpty()) Prompt::info(savedMessage(m_spec.addMessage));
}

// ================================================================ fuel amounts

namespace {

// Runs a fuel amount rule over the form's three fields when 金额 or 加油量 is left. Leaving
// 加油量 rewrites 金额 only when the clerk changed 加油量: litres computed from a typed
// amount (940.98 at 7 gives 134.43) and passed through would otherwise round the amount
// the card is charged (to 941).
class FuelAmountWatch : public QObject {
public:
    // The form owns the watch, so both go together. The form must have je and jyl fields, as
    // filters are installed on them unchecked. The price dj has no filter: leaving it computes
    // nothing.
    explicit FuelAmountWatch(MasterForm* form) : QObject(form), m_form(form) {
        form->field(QStringLiteral("je"))->installEventFilter(this);
        form->field(QStringLiteral("jyl"))->installEventFilter(this);
        if (auto* litres = qobject_cast<QLineEdit*>(form->field(QStringLiteral("jyl"))))
            connect(litres, &QLineEdit::textEdited, this, [this] { m_litresEdited = true; });
    }
    // Hands the three texts to the rule as one set and writes all three back, whichever of them
    // the rule changed.
    void apply(void (*rule)(FuelAmounts&)) {
        FuelAmounts a{m_form->text(QStringLiteral("dj")), m_form->text(QStringLiteral("je")),
                      m_form->text(QStringLiteral("jyl"))};
        rule(a);
        m_form->setText(QStringLiteral("dj"), a.dj);
        m_form->setText(QStringLiteral("je"), a.je);
        m_form->setText(QStringLiteral("jyl"), a.jyl);
        // Litres a rule has just written do not count as typed. After typing 50 and leaving the
        // field, AfterLitres runs once; leaving it again without typing runs nothing.
        m_litresEdited = false;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Qt also sends FocusOut when the window loses activation, so AfterAmount can run
        // repeatedly on an unchanged amount. Returning false below lets the field handle the event
        // itself too.
        if (e->type() == QEvent::FocusOut) {
            if (o == m_form->field(QStringLiteral("je"))) apply(&AfterAmount);
            if (o == m_form->field(QStringLiteral("jyl")) && m_litresEdited) apply(&AfterLitres);
        }
        return false;
    }

private:
    MasterForm* m_form;
    bool m_litresEdited = false;   // typed into 加油量 since a rule last set it
};

}  // namespace

void InstallFuelAmountRules(MasterForm* form, QPushButton* computeLitres, bool focusOnlyWithPrice) {
    auto* watch = new FuelAmountWatch(form);
    QObject::connect(computeLitres, &QPushButton::clicked, form, [form, watch, focusOnlyWithPrice] {
        // Must be read before the rule runs, since apply writes amount and price back and could
        // change the answer. With focusOnlyWithPrice set, the focus moves on to the remark only if
        // both were filled in.
        const bool given = !form->text(QStringLiteral("je")).trimmed().isEmpty() &&
                           !form->text(QStringLiteral("dj")).trimmed().isEmpty();
        watch->apply(&ComputeLitres);
        if (given || !focusOnlyWithPrice)
            if (QWidget* remark = form->field(QStringLiteral("bz"))) remark->setFocus();
    });
}

// ================================================================ tolls

void LoadEtcCards(Query& q, const QString& text) {
    // One search text serves both columns: a card number has to begin with it, while a plate may
    // contain it anywhere.
    q.sql(QStringLiteral("select * from x_etcb where etcbh like :etcbh or cphm like :cphm order by djh "))
        .bind(QStringLiteral("etcbh"), Search::Pattern(text, Search::Match::Prefix))
        .bind(QStringLiteral("cphm"), Search::Pattern(text, Search::Match::Contains))
        .open();
}

// The dialog keeps a reference to the caller's query, which must outlive it. A new search reruns
// that same query, so the caller sees the last result and not the one it opened with.
TFormdcetc::TFormdcetc(Query& q, QWidget* owner) : QDialog(owner), m_q(q) {
    setObjectName(QStringLiteral("TFormdcetc"));
    LetEscClose(this);
    setWindowTitle(QStringLiteral("信息查询"));
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    QPushButton* ok = NamedButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定"));
    QPushButton* cancel = NamedButton(this, QStringLiteral("BitBtn2"), QStringLiteral("取消"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    QPushButton* search = NamedButton(this, QStringLiteral("BitBtn3"), QStringLiteral("查询"));
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(new QLabel(QStringLiteral("请输入ETC编号或车牌号"), this));
    row->addWidget(m_edit);
    row->addWidget(search);
    outer->addLayout(row);
    m_grid = new DataGrid(this, QStringLiteral("DBGrid1"), {{"etcbh", "ETC编号", 120}, {"cphm", "车牌号码", 120}});
    m_grid->setQuery(&m_q);
    m_grid->reload();
    outer->addWidget(m_grid);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(search, &QPushButton::clicked, this, [this] { onSearch(); });
    // A double click or Enter picks, also on an empty grid (the caller then finds no row).
    connect(m_grid, &DataGrid::doubleClicked, this, &QDialog::accept);
    connect(m_grid, &DataGrid::enterPressed, this, &QDialog::accept);
    m_grid->setFocus();
}

void TFormdcetc::onSearch() {
    Guarded([&] {
        LoadEtcCards(m_q, m_edit->text());
        m_grid->reload();
    });
}

TFormbtetcxh::TFormbtetcxh(QWidget* owner)
    : TripCostForm(
          [] {
              FieldSpec amount = NumberField(QStringLiteral("xhje"), QStringLiteral("本次消费金额"), QStringLiteral("Edit4"));
              FieldSpec cardNo = Field(QStringLiteral("etcdjh"), QStringLiteral("卡单据号"), QStringLiteral("Edit9"));
              // The card's document number is never shown. PickEtcCard fills it along with the
              // visible card fields, and saveCost passes it on to identify the card.
              cardNo.hidden = true;
              return costSpec(QStringLiteral("ETC消费管理"), DocKind::EtcUsage, QStringLiteral("x_etcxhb"),
                              {Field(QStringLiteral("etcbh"), QStringLiteral("ETC编号"), QStringLiteral("Edit1")),
                               readOnly(Field(QStringLiteral("cphm"), QStringLiteral("车牌号码"), QStringLiteral("Edit2"))),
                               readOnly(Field(QStringLiteral("qye"), QStringLiteral("消费前余额"), QStringLiteral("Edit3"))),
                               amount, Field(QStringLiteral("bzsm"), QStringLiteral("备注"), QStringLiteral("Edit5")),
                               shownPicker(DateField(QStringLiteral("drq"), QStringLiteral("消费日期"), QStringLiteral("Edit6"))),
                               shownPicker(handlerField(QStringLiteral("Edit7"))), cardNo},
                              QStringLiteral("消费成功！"));
          }(),
          QString(), owner) {
    setObjectName(QStringLiteral("TFormbtetcxh"));
    // The card search stands beside ETC编号, always shown.
    QPushButton* search = NamedButton(this, QStringLiteral("BitBtn3"), QStringLiteral(">>>"));
    SetUpPickerButton(search);
    auto* grid = static_cast<QGridLayout*>(m_fieldsPanel->layout());
    int row = 0, col = 0, rows = 0, cols = 0;
    // Finds the grid cell to the right of the card number field. The button joins the layout in
    // that cell, if there is one.
    grid->getItemPosition(grid->indexOf(field(QStringLiteral("etcbh"))), &row, &col, &rows, &cols);
    if (QLayoutItem* beside = grid->itemAtPosition(row, col + 1); beside && beside->layout())
        beside->layout()->addWidget(search);
    QWidget::setTabOrder(field(QStringLiteral("etcbh")), search);
    connect(search, &QPushButton::clicked, this, [this] { Guarded([&] { searchCard(); }); });
}

bool PickEtcCard(MasterForm& form, const QString& balanceColumn, const QString& cardColumn) {
    Query q;
    LoadEtcCards(q, form.text(QStringLiteral("etcbh")));
    if (q.isEmpty()) {
        Prompt::info(QStringLiteral("没有查询到您需要的记录！"));
        return false;
    }
    TFormdcetc dialog(q, &form);
    // The eof test covers accepting an empty grid, for instance after a search inside the dialog
    // that found nothing. The form's fields are then left untouched.
    if (dialog.exec() != QDialog::Accepted || q.eof()) return false;
    form.setText(QStringLiteral("etcbh"), q.str(QStringLiteral("etcbh")));
    form.setText(QStringLiteral("cphm"), q.str(QStringLiteral("cphm")));
    form.setText(cardColumn, q.str(QStringLiteral("djh")));
    form.setText(balanceColumn, Fmt::number(q.num(QStringLiteral("ye"))));
    return true;
}

void TFormbtetcxh::searchCard() { PickEtcCard(*this, QStringLiteral("qye"), QStringLiteral("etcdjh")); }

std::optional<Master::Refusal> TFormbtetcxh::saveCost(const Master::Texts& t, Saved* saved) {
    // Filled by position, so the order must match the members of Toll.
    Toll toll{trip(),
              t.value(QStringLiteral("djh")),
              t.value(QStringLiteral("etcdjh")),
              t.value(QStringLiteral("etcbh")),
              t.value(QStringLiteral("cphm")),
              t.value(QStringLiteral("xhje")),
              t.value(QStringLiteral("drq")),
              t.value(QStringLiteral("jsr")),
              t.value(QStringLiteral("bzsm"))};
    // The operator's consent is used up by a single attempt: it is copied and cleared before
    // saving, so the next toll that would overdraw a card asks again.
    const bool allow = m_allowNegative;
    m_allowNegative = false;
    return SaveEtcToll(toll, allow, saved);
}

void TFormbtetcxh::refuse(const Master::Refusal& r) {
    if (r.column != kNegativeBalance) {
        TripCostForm::refuse(r);
        return;
    }
    // Below zero: only when the operator says so.
    if (!Prompt::ask(r.message)) return;
    // Saving starts over from the top, and this time saveCost finds the flag set and passes it to
    // SaveEtcToll. Declining the question returns earlier, with nothing saved and the entry still
    // open.
    m_allowNegative = true;
    save();
}

TFormbtgsxj::TFormbtgsxj(QWidget* owner)
    : TFormbtgsxj(owner, QStringLiteral("Formbtgsxj"),
                  {QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("Edit3"), QStringLiteral("Edit4"),
                   QStringLiteral("Edit5")}) {}

// Lets a caller supply its own caption and object names. The list needs at least five names, in
// the order plate, amount, remark, date, handler.
TFormbtgsxj::TFormbtgsxj(QWidget* owner, const QString& caption, const QStringList& names)
    : TripCostForm(costSpec(caption, DocKind::EtcUsage, QStringLiteral("x_etcxhb"),
                            {shownPicker(scopedVehicle(QStringLiteral("车牌号码"), names.at(0))),
                             NumberField(QStringLiteral("xhje"), QStringLiteral("本次消费金额"), names.at(1)),
                             Field(QStringLiteral("bzsm"), QStringLiteral("备注"), names.at(2)),
                             shownPicker(DateField(QStringLiteral("drq"), QStringLiteral("消费日期"), names.at(3))),
                             shownPicker(handlerField(names.at(4)))},
                            QStringLiteral("消费成功！")),
                   // The trip's plate goes into the trip group only: the toll's vehicle is looked up.
                   QString(), owner) {
    setObjectName(QStringLiteral("TFormbtgsxj"));
    setFixedSize(sizeHint());
}

// This form has no card fields, so the toll's card number and card document number stay at their
// defaults. The vehicle is the plate looked up in the form, which may differ from the plate inside
// toll.trip.
std::optional<Master::Refusal> TFormbtgsxj::saveCost(const Master::Texts& t, Saved* saved) {
    Toll toll;
    toll.trip = trip();
    toll.zddjh = t.value(QStringLiteral("djh"));
    toll.cphm = t.value(QStringLiteral("cphm"));
    toll.xhje = t.value(QStringLiteral("xhje"));
    toll.drq = t.value(QStringLiteral("drq"));
    toll.jsr = t.value(QStringLiteral("jsr"));
    toll.bzsm = t.value(QStringLiteral("bzsm"));
    return SaveCashToll(toll, saved);
}
