/*
 * Lays out the entry form for a new fill and keeps its figures in step while the clerk works. The
 * constructor ties text changes and loss of focus to small handlers, which read the fields, pass
 * the texts through the Fuel functions and write the results back. One change can run through
 * several handlers: a new reading renews the leg, and the changed leg renews the consumption
 * figures. On saving, writeRecord hands the texts to SaveFuel and prepares the presets for the
 * next fill of the same vehicle.
 */
#include "running/fuelentry.h"

#include "core/ui/guard.h"
#include "core/numbering.h"
#include "core/session.h"
#include "running/fuel.h"
#include "costs/costdialogs.h"
#include "costs/costlines.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace Costs;

namespace {

// Hidden fields are still real fields of the form: the handlers read and write them and the
// constructor connects to their signals, so they cannot simply be dropped from the spec.
FieldSpec hiddenNumber(const QString& column, const QString& label, const QString& objectName) {
    FieldSpec f = NumberField(column, label, objectName);
    f.hidden = true;
    return f;
}

FormSpec entrySpec() {
    FieldSpec payment = ComboField(QStringLiteral("fkfs"), QStringLiteral("付款方式"), QStringLiteral("ComboBox1"), kPaymentKinds);
    // The choice is limited to the listed kinds, as paymentChanged compares the text with kCash
    // exactly.
    payment.comboEditable = false;
    payment.hint = QStringLiteral("<b><font color=red>先选择好付款方式</font></b>");
    FieldSpec card = LookupField(QStringLiteral("ykbh"), QStringLiteral("油卡编号"), QStringLiteral("Edit2"),
                                 Lookups::Kind::FuelCard, QStringLiteral("ykbh"));
    // Picking a card from the lookup fills its unit and balance; cardLeft does the same for a
    // number that was typed.
    card.copies = {{QStringLiteral("ykdw"), QStringLiteral("yqzmc")}, {QStringLiteral("dqye"), QStringLiteral("jyqkye")}};
    FieldSpec balance = Field(QStringLiteral("jyqkye"), QStringLiteral("油卡余额"), QStringLiteral("Edit3"));
    balance.readOnly = true;

    FormSpec s;
    s.caption = QStringLiteral("新增加油记录");
    s.record.table = QStringLiteral("cl_jyjlb");
    s.record.numbered = DocKind::Fuel;
    s.fields = {VehicleField(QStringLiteral("cphm"), QStringLiteral("车牌号码"), QStringLiteral("Edit1"),
                             Lookups::VehicleChoice::Available),
                payment,
                card,
                balance,
                Field(QStringLiteral("yqzmc"), QStringLiteral("油卡所在单位"), QStringLiteral("Edit4"), FieldSpec::PartnerUnit),
                DateField(QStringLiteral("jydrq"), QStringLiteral("加油日期"), QStringLiteral("Edit5"), {},
                          QStringLiteral("ComboBox1")),
                Field(QStringLiteral("ylbh"), QStringLiteral("油料标号"), QStringLiteral("Edit6"), FieldSpec::CodeName),
                NumberField(QStringLiteral("dj"), QStringLiteral("单价"), QStringLiteral("Edit7")),
                NumberField(QStringLiteral("je"), QStringLiteral("金额"), QStringLiteral("Edit8")),
                NumberField(QStringLiteral("jyl"), QStringLiteral("加油量"), QStringLiteral("Edit9")),
                Field(QStringLiteral("jsr"), QStringLiteral("经手人"), QStringLiteral("Edit14"), FieldSpec::Employee),
                Field(QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("Edit15")),
                hiddenNumber(QStringLiteral("sclc"), QStringLiteral("上次里程"), QStringLiteral("Edit10")),
                hiddenNumber(QStringLiteral("bclc"), QStringLiteral("本次里程"), QStringLiteral("Edit11")),
                hiddenNumber(QStringLiteral("scxc"), QStringLiteral("上次行程"), QStringLiteral("Edit12")),
                hiddenNumber(QStringLiteral("scyh"), QStringLiteral("上次油耗"), QStringLiteral("Edit13")),
                hiddenNumber(QStringLiteral("scbglyh"), QStringLiteral("上次百公里油耗"), QStringLiteral("Edit16"))};
    s.todayColumns = {QStringLiteral("jydrq")};
    s.firstField = QStringLiteral("Edit1");
    // 车牌号码 → 油卡编号 → 付款方式 → 油卡所在单位 → 加油日期 → 付款方式; then from 油料标号 on
    // a second chain to 备注.
    s.enterChain = {QStringLiteral("Edit1"),  QStringLiteral("Edit2"), QStringLiteral("ComboBox1"), QStringLiteral("Edit4"),
                    QStringLiteral("Edit5"),  QStringLiteral("ComboBox1"), QString(),              QStringLiteral("Edit6"),
                    QStringLiteral("Edit7"),  QStringLiteral("Edit8"), QStringLiteral("Edit9"),     QStringLiteral("Edit14"),
                    QStringLiteral("Edit15")};
    return s;
}

// Gives null when the column's field is another kind of widget, so it suits only columns shown as
// plain line edits.
QLineEdit* lineEdit(const MasterForm* f, const char* column) {
    return qobject_cast<QLineEdit*>(f->field(QString::fromLatin1(column)));
}

}  // namespace

TFormxzjyjl::TFormxzjyjl(QWidget* owner) : MasterForm(entrySpec(), owner) {
    setObjectName(QStringLiteral("TFormxzjyjl"));
    InstallFuelAmountRules(this, addButton(QStringLiteral("计算加油量"), QStringLiteral("BitBtn3")), true);
    // Plate and card are looked up when the focus leaves them, so a half-typed number does not
    // start a query.
    field(QStringLiteral("cphm"))->installEventFilter(this);
    field(QStringLiteral("ykbh"))->installEventFilter(this);
    connect(qobject_cast<QComboBox*>(field(QStringLiteral("fkfs"))), &QComboBox::currentTextChanged, this,
            [this] { paymentChanged(); });
    // readingsChanged may set a new leg, and that already starts legChanged through the leg's own
    // signal. The direct call covers a reading that leaves the leg text unchanged.
    connect(lineEdit(this, "bclc"), &QLineEdit::textChanged, this, [this] { readingsChanged(); legChanged(); });
    // No direct call to legChanged is needed: the consumption depends on this reading only through
    // the leg.
    connect(lineEdit(this, "sclc"), &QLineEdit::textChanged, this, [this] { readingsChanged(); });
    connect(lineEdit(this, "scxc"), &QLineEdit::textChanged, this, [this] { legChanged(); });
}

void TFormxzjyjl::presetVehicle(const QString& plate, const QString& lastOdometer) {
    preset(QStringLiteral("cphm"), plate);
    preset(QStringLiteral("sclc"), lastOdometer);
}

// Cash empties the card number and balance and locks the card field, so no number is left over on
// a cash fill. Going back to card payment unlocks the field but does not bring the old number
// back.
void TFormxzjyjl::paymentChanged() {
    const bool cash = text(QStringLiteral("fkfs")) == kCash;
    QLineEdit* card = lineEdit(this, "ykbh");
    if (cash) {
        card->clear();
        setText(QStringLiteral("jyqkye"), QString());
    }
    card->setReadOnly(cash);
    card->setEnabled(!cash);
}

void TFormxzjyjl::plateLeft() {
    const QString plate = text(QStringLiteral("cphm")).trimmed();
    // A plate without a stored reading empties the field, so the reading of a plate entered before
    // does not stay. A blank plate changes nothing.
    if (!plate.isEmpty()) setText(QStringLiteral("sclc"), Fuel::VehicleOdometer(plate));
}

void TFormxzjyjl::cardLeft() {
    const QString card = text(QStringLiteral("ykbh")).trimmed();
    // The lookup waits until a plate is given too; until then the unit and balance stay as they
    // are.
    if (card.isEmpty() || text(QStringLiteral("cphm")).trimmed().isEmpty()) return;
    const std::optional<Fuel::CardInfo> c = Fuel::Card(card);
    // An unknown card clears both fields, so they never keep the data of the card before it.
    setText(QStringLiteral("yqzmc"), c ? c->unit : QString());
    setText(QStringLiteral("jyqkye"), c ? c->balance : QString());
}

void TFormxzjyjl::readingsChanged() {
    // Only the three texts that AfterReadings works with are filled in; the consumption figures
    // are not written back here.
    Fuel::Figures f{text(QStringLiteral("bclc")), text(QStringLiteral("sclc")), text(QStringLiteral("scxc"))};
    Fuel::AfterReadings(f);
    // With a reading missing, the leg comes back as it was and is not written.
    if (f.scxc != text(QStringLiteral("scxc"))) setText(QStringLiteral("scxc"), f.scxc);
}

void TFormxzjyjl::legChanged() {
    Fuel::Figures f{text(QStringLiteral("bclc")), text(QStringLiteral("sclc")), text(QStringLiteral("scxc")),
                    text(QStringLiteral("scyh")), text(QStringLiteral("scbglyh"))};
    Fuel::AfterLeg(f, text(QStringLiteral("je")), text(QStringLiteral("jyl")));
    // When the leg or amount cannot be used, AfterLeg returns the old texts and these calls put
    // them back unchanged. Nothing connected in the constructor listens to these two fields, so
    // the chain of updates ends here.
    setText(QStringLiteral("scyh"), f.scyh);
    setText(QStringLiteral("scbglyh"), f.scbglyh);
}

bool TFormxzjyjl::eventFilter(QObject* o, QEvent* e) {
    // The lookups query the database and can throw, and an exception must not leave a Qt event
    // handler, hence Guarded.
    if (e->type() == QEvent::FocusOut) {
        if (o == field(QStringLiteral("cphm"))) Guarded([&] { plateLeft(); });
        if (o == field(QStringLiteral("ykbh"))) Guarded([&] { cardLeft(); });
    }
    // The event is not consumed by the lookups; the base class still sees it and decides.
    return MasterForm::eventFilter(o, e);
}

std::optional<Master::Refusal> TFormxzjyjl::writeRecord(const Master::Texts& t, qint64*) {
    const FuelFill f = FuelFillOf(t);
    Saved saved;
    // A refusal leaves the count, the fleet and the presets untouched.
    if (auto r = SaveFuel(f, &saved)) return r;
    // The fleet of the saved fill becomes the session's current one, which other code, such as the
    // statement import, falls back on.
    CurrentFleet = saved.fleet;
    ++m_saved;
    // The next fill is for the same vehicle; its last reading is read again.
    m_presets.insert(QStringLiteral("cphm"), f.cphm);
    // The save can move the vehicle's odometer on. With a preset of 12000 and a fill saved at
    // 12500, keeping the preset would offer 12000 again.
    m_presets.remove(QStringLiteral("sclc"));
    return std::nullopt;
}

int OpenFuelEntry(QWidget* owner, const QString& plate) {
    TFormxzjyjl dialog(owner);
    if (!plate.isEmpty()) {
        QString odometer;
        Guarded([&] { odometer = Fuel::VehicleOdometer(plate); });
        dialog.presetVehicle(plate, odometer);
    }
    // exec blocks until the dialog closes, so the count below is final and is read while the
    // dialog still exists.
    dialog.exec();
    return dialog.savedCount();
}
