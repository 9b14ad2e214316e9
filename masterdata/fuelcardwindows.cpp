/*
 * The windows for fuel cards and their top-ups. Cards use the common list and form classes, set up
 * by specs, and a new card also writes its opening row. The top-up dialog is built by hand: a
 * lookup fills in the card, unit and present balance, then a save passes the typed texts to
 * FuelCards::SaveTopUp, which does the checking. After a change the lists are read again, so the
 * balances they show come from the database.
 */
#include "masterdata/fuelcardwindows.h"

#include "core/ui/guard.h"
#include "core/ui/guardedsave.h"
#include "core/formats.h"
#include "core/helpers.h"
#include "core/ui/prompt.h"
#include "core/ui/widgetkit.h"
#include "masterdata/fuelcards.h"
#include "masterdata/lookupdialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both forms have the same fields and widget names. `edit` decides which boxes are locked, which
// have pickers and hints, and whether there is an Enter chain.
FormSpec cardForm(bool edit) {
    FormSpec s;
    s.caption = edit ? QStringLiteral("修改油卡信息") : QStringLiteral("新增油卡");
    s.closeCaption = QStringLiteral("退出");
    s.columnsPerRow = 1;
    FieldSpec number = Field(QStringLiteral("ykbh"), QStringLiteral("油卡编号"), QStringLiteral("Edit1"));
    FieldSpec issued = Field(QStringLiteral("Fkrq"), QStringLiteral("发卡日期"), QStringLiteral("Edit2"),
                             edit ? FieldSpec::NoPick : FieldSpec::Date);
    FieldSpec handler = Field(QStringLiteral("Jsr"), QStringLiteral("经手人"), QStringLiteral("Edit3"),
                              edit ? FieldSpec::NoPick : FieldSpec::Employee);
    FieldSpec unit = Field(QStringLiteral("Ykdw"), QStringLiteral("油卡单位"), QStringLiteral("Edit4"), FieldSpec::PartnerUnit);
    // Names the balance box as the next stop after a unit is picked, so this must change if Edit5
    // is renamed.
    unit.pickNext = QStringLiteral("Edit5");
    unit.pickNextAlways = true;
    FieldSpec balance = Field(QStringLiteral("Dqye"), QStringLiteral("当前余额"), QStringLiteral("Edit5"));
    if (edit) {
        // Top-up rows are tied to the card by its number, so a changed number would leave them
        // behind. The balance is locked as well, because it may change only through the functions
        // in FuelCards.
        number.readOnly = true;
        balance.readOnly = true;
        balance.hint = QStringLiteral("提示：金额不能修改");
    } else {
        number.hint = QStringLiteral("(输入油卡编号后再回车)");
        issued.hint = QStringLiteral("格式:2006-08-23");
        // Needed on the add form alone, where the opening balance is typed; on the edit form the
        // box is read-only.
        balance.numeric = true;
    }
    s.fields = {number, issued, handler, unit, balance,
                Field(QStringLiteral("Bz"), QStringLiteral("备注"), QStringLiteral("Edit6")),
                HiddenFlag(QStringLiteral("sfty"))};
    const Tables::TableDef t = Tables::FuelCards();
    s.record = edit ? t.edit : t.add;
    s.isEdit = edit;
    s.nameField = QStringLiteral("Edit1");
    if (!edit)
        s.enterChain = {QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("Edit3"),
                        QStringLiteral("Edit4"), QStringLiteral("Edit5"), QStringLiteral("Edit6")};
    return s;
}

}  // namespace

// ---------------------------------------------------------------- cards

TFormykxx::TFormykxx(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("油卡信息管理");
              s.table = Tables::FuelCards();
              s.boxes = {{QStringLiteral("输入油卡编号\n或油卡单位"), QStringLiteral("Edit1")}};
              s.buttonOrder = {ListWindowSpec::Search, ListWindowSpec::Close, ListWindowSpec::Add,
                               ListWindowSpec::Delete, ListWindowSpec::Edit, ListWindowSpec::Export};
              s.columns = Columns({{"Ykbh", "油卡编号"}, {"Fkrq", "发卡日期"}, {"Jsr", "经手人"}, {"Ykdw", "油卡单位"},
                                   {"Dqye", "当前余额"}, {"bz", "备注"}, {"sfty", "是否停用"}});
              s.enforceModifyRight = true;
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormykxx"));
}

QDialog* TFormykxx::createAddForm() {
    auto* f = new TFormxzyk(this);
    // The add dialog stays open after a save, so this may run several times, once for each card
    // saved.
    f->setAfterSave([this] { reopenList(); });
    return f;
}

QDialog* TFormykxx::createEditForm() {
    auto* f = new TFormxgykxx(this);
    f->fill(m_list);
    f->setAfterSave([this] { reopenList(); });
    return f;
}

// Answering no returns false with nothing changed. The question shows the card number, but the
// delete goes by iid, and DeleteCard also removes the top-up rows of that number.
bool TFormykxx::deleteCurrent() {
    if (!Prompt::ask(Master::DeleteQuestion(m_list.str(QStringLiteral("ykbh"))))) return false;
    FuelCards::DeleteCard(m_list.integer(QStringLiteral("iid")));
    m_list.reopen();
    return true;
}

TFormxzyk::TFormxzyk(QWidget* parent) : MasterForm(cardForm(false), parent) { setObjectName(QStringLiteral("TFormxzyk")); }

Master::Texts TFormxzyk::collect() const {
    auto* number = qobject_cast<QLineEdit*>(field(QStringLiteral("ykbh")));
    // The trimmed number goes back into the box before the base class reads it, so the card and
    // its opening row get the same text. SaveTopUp trims what it is given, so a card stored as
    // "1001 " could not be found by it.
    number->setText(number->text().trimmed());
    return MasterForm::collect();
}

// Runs inside the card's save, so the card and its opening row are stored together. It works from
// the collected texts and not from the boxes, and it ignores the row id because the opening row
// refers to the card by number.
void TFormxzyk::writeWith(const Master::Texts& texts, qint64) {
    const double opening = Master::BindValue({QStringLiteral("Dqye"), Master::Kind::Number},
                                             Master::TextOf(texts, QStringLiteral("Dqye"))).toDouble();
    FuelCards::WriteOpeningRow(Master::TextOf(texts, QStringLiteral("ykbh")), Master::TextOf(texts, QStringLiteral("Ykdw")),
                               opening, Master::TextOf(texts, QStringLiteral("Bz")));
}

TFormxgykxx::TFormxgykxx(QWidget* parent) : MasterForm(cardForm(true), parent) {
    setObjectName(QStringLiteral("TFormxgykxx"));
}

// ---------------------------------------------------------------- top-ups

TFormykczcx::TFormykczcx(QWidget* parent)
    : MasterListWindow(
          [] {
              ListWindowSpec s;
              s.caption = QStringLiteral("油卡充值查询");
              s.table = Tables::TopUps();
              SearchBoxSpec from{QStringLiteral("充值日期从"), QStringLiteral("Edit2"), SearchBoxSpec::Date};
              from.pickerName = QStringLiteral("BitBtn6");
              from.pickNext = 2;
              SearchBoxSpec to{QStringLiteral("到"), QStringLiteral("Edit3"), SearchBoxSpec::Date};
              to.pickerName = QStringLiteral("BitBtn7");
              s.boxes = {{QStringLiteral("输入油卡编号\n或油卡单位"), QStringLiteral("Edit1")}, from, to};
              // There is no Edit button and no edit form: a top-up is corrected by deleting it,
              // which takes its amount off the card, and entering it again.
              s.buttons = ListWindowSpec::Search | ListWindowSpec::Add | ListWindowSpec::Delete | ListWindowSpec::Export |
                          ListWindowSpec::Close;
              s.addCaption = QStringLiteral("充值");
              s.buttonOrder = {ListWindowSpec::Search, ListWindowSpec::Close, ListWindowSpec::Add,
                               ListWindowSpec::Export, ListWindowSpec::Delete};
              s.deleteCaption = QStringLiteral("充值删除");
              s.columns = Columns({{"Ykbh", "油卡编号"}, {"ykdw", "油卡单位"}, {"Czqje", "充值前余额"},
                                   {"Czje", "本次充值金额"}, {"Czhje", "充值后金额"}, {"drq", "日期"},
                                   {"fkfs", "充值类型"}, {"Bz", "备注"}});
              s.storeClickedId = false;
              s.enforceModifyRight = true;
              s.sumField = QStringLiteral("czje");
              s.sumLabel = QStringLiteral("充值金额合计");
              return s;
          }(),
          parent) {
    setObjectName(QStringLiteral("TFormykczcx"));
}

QDialog* TFormykczcx::createAddForm() {
    auto* f = new TFormykcz(this);
    f->setAfterSave([this] { reopenList(); });
    return f;
}

bool TFormykczcx::deleteCurrent() {
    if (!Prompt::ask(QStringLiteral("您确定要删除你选择的这条记录吗？"))) return false;
    // Lowers the card's balance as well as removing the row; the search is then run again so that
    // the list no longer shows it.
    FuelCards::DeleteTopUp(m_list.integer(QStringLiteral("iid")));
    runSearch();
    return true;
}

TFormykcz::TFormykcz(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormykcz"));
    setWindowTitle(QStringLiteral("油卡充值"));
    // With only the title hint set there is no close button in the title bar; the dialog is left
    // through 返回 or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_card = NamedEdit(this, QStringLiteral("Edit1"));
    m_unit = NamedEdit(this, QStringLiteral("Edit2"));
    m_before = NamedEdit(this, QStringLiteral("Edit3"));
    // Shows the balance found at lookup and is for reading only. It is not passed to the save,
    // which reads the stored balance again under the lock.
    m_before->setReadOnly(true);
    m_amount = NamedEdit(this, QStringLiteral("Edit4"));
    InstallNumericFilter(m_amount);
    m_remark = NamedEdit(this, QStringLiteral("Edit5"));
    m_remark->setMaxLength(200);
    const QList<QPair<QString, QLineEdit*>> rows = {{QStringLiteral("油卡编号"), m_card},
                                                    {QStringLiteral("油卡单位信息"), m_unit},
                                                    {QStringLiteral("充值前余额"), m_before},
                                                    {QStringLiteral("本次充值金额"), m_amount},
                                                    {QStringLiteral("备注"), m_remark}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(new QLabel(rows.at(i).first, this), i, 0);
        grid->addWidget(rows.at(i).second, i, 1);
        // Sends the keys of all five boxes through eventFilter, which gives Enter its meaning in
        // each. A box left out of `rows` would get neither a place in the grid nor this handling.
        rows.at(i).second->installEventFilter(this);
    }
    auto* pick = NamedButton(this, QStringLiteral("BitBtn3"), QStringLiteral(">>>"));
    AttachPickerButton(m_card, pick);
    auto* cardExtra = new QHBoxLayout;
    cardExtra->addWidget(pick);
    cardExtra->addWidget(new QLabel(QStringLiteral("(输入卡号后直接回车)"), this));
    grid->addLayout(cardExtra, 0, 2);
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = NamedButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定"));
    auto* back = NamedButton(this, QStringLiteral("BitBtn2"), QStringLiteral("返回"));
    buttons->addWidget(ok);
    buttons->addWidget(back);
    outer->addLayout(buttons);
    // The lookup needs the guard around it here, while onSave brings its own through GuardedSave.
    connect(pick, &QPushButton::clicked, this, [this] { Guarded([&] { onLookup(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { onSave(); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormykcz::clearFields() {
    for (QLineEdit* e : {m_card, m_unit, m_before, m_amount, m_remark}) e->clear();
    m_card->setFocus();
}

// The dialog starts empty each time it is shown, so no card or amount is left over from the last
// use.
void TFormykcz::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    clearFields();
}

void TFormykcz::onLookup() {
    Lookups::PickedRow row;
    const Lookups::Found found = Lookups::SearchFirstFuelCard(m_card->text(), this, &row);
    // With any other result the boxes stay as typed and the focus does not move, so the clerk can
    // correct the number.
    if (found != Lookups::Found::One && found != Lookups::Found::Picked) return;
    // The full number replaces the digits typed, because SaveTopUp matches the card by its exact
    // number.
    m_card->setText(row.text(QStringLiteral("ykbh")));
    m_unit->setText(row.text(QStringLiteral("ykdw")));
    m_before->setText(Fmt::number(row.value(QStringLiteral("dqye")).toDouble()));
    m_amount->setFocus();
}

// Returns true only when the top-up was stored by this call. A refusal keeps the typed values, so
// that only the faulty box needs changing.
bool TFormykcz::onSave() {
    bool saved = false;
    GuardedSave([&] {
        double balance = 0;
        const auto refusal =
            FuelCards::SaveTopUp({m_card->text(), m_unit->text(), m_amount->text(), m_remark->text()}, &balance);
        if (refusal) {
            Prompt::warning(refusal->message);
            // In these refusals `column` holds a widget name, Edit1 or Edit4, and not a database
            // column, so it can be looked up among the child widgets.
            if (auto* w = findChild<QLineEdit*>(refusal->column)) w->setFocus();
            return;
        }
        saved = true;
        // The list is refreshed before the message appears, so it already shows the new row behind
        // it. The balance in the message is the one SaveTopUp worked out, which can differ from
        // 充值前余额 plus the amount if another workstation changed the card meanwhile.
        if (m_afterSave) m_afterSave();
        Prompt::info(FuelCards::TopUpMessage(balance));
        clearFields();
    }, [&] {
        // Done by the save the server never answered: the list and the form show the card as it is.
        if (m_afterSave) m_afterSave();
        clearFields();
    });
    return saved;
}

// Enter walks through the dialog. The usual path is card, amount, remark, save: a successful
// lookup jumps straight to the amount, and the unit and balance boxes pass Enter on only when the
// clerk has gone to them.
bool TFormykcz::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == m_card) {
                Guarded([&] { onLookup(); });
            } else if (o == m_remark) {
                onSave();
            } else if (o == m_unit) {
                m_before->setFocus();
            } else if (o == m_before) {
                m_amount->setFocus();
            } else if (o == m_amount) {
                m_remark->setFocus();
            }
            // Swallows Enter in every case handled here; passed on, it could make QDialog press
            // its default button as well.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
