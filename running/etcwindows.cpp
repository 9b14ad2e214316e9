/*
 * Builds the ETC window, with one list page per tab, and the dialogs opened from those pages. The
 * functions at the top describe forms and pages as data, which the base classes MasterForm and
 * MasterListWindow put to work. The card and top-up dialogs save through writeRecord, while
 * deletes go through EtcPage::deleteCurrent; the balance rules stay in EtcCards and Costs.
 * EtcPage::Kind is also the tab index and the index into the name tables, so the enum, those
 * tables and the order in which the tabs are added must agree.
 */
#include "running/etcwindows.h"

#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "running/etccards.h"

#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Takes the spec by value and returns the changed copy, so it can wrap a field right inside a
// field list, as readOnly does.
FieldSpec shownPicker(FieldSpec f) {
    f.pickerShown = true;
    return f;
}

FieldSpec handler(const QString& objectName) {
    return shownPicker(Field(QStringLiteral("jsr"), QStringLiteral("经手人"), objectName, FieldSpec::Employee));
}

FieldSpec readOnly(FieldSpec f) {
    f.readOnly = true;
    return f;
}

FormSpec cardForm(bool edit) {
    FormSpec s;
    s.caption = QStringLiteral("编辑ETC");
    s.columnsPerRow = 1;
    // The balance field is on the form in both modes, although the record of an edit has no ye
    // column. In an edit its text reaches the database through Tformxzetc::writeRecord and
    // SaveCardEdit.
    FieldSpec balance = NumberField(QStringLiteral("ye"), QStringLiteral("当前余额"), QStringLiteral("Edit5"));
    s.fields = {Field(QStringLiteral("etcbh"), QStringLiteral("ETC编号"), QStringLiteral("Edit1")),
                shownPicker(VehicleField(QStringLiteral("cphm"), QStringLiteral("车牌号"), QStringLiteral("Edit2"),
                                         Lookups::VehicleChoice::Available)),
                shownPicker(DateField(QStringLiteral("drq"), QStringLiteral("登记日期"), QStringLiteral("Edit3"), {},
                                      QStringLiteral("Edit4"))),
                handler(QStringLiteral("Edit4")), balance};
    s.record = EtcCards::CardRecord(edit);
    s.isEdit = edit;
    s.nameField = QStringLiteral("Edit1");
    s.todayColumns = {QStringLiteral("drq")};
    s.addMessage = QStringLiteral("新增成功！");
    return s;
}

FormSpec topUpForm() {
    FormSpec s;
    s.caption = QStringLiteral("ETC充值管理");
    s.columnsPerRow = 1;
    FieldSpec card = Field(QStringLiteral("etcbh"), QStringLiteral("ETC编号"), QStringLiteral("Edit1"), FieldSpec::Custom);
    card.pickerShown = true;
    // The pick is told which form fields belong to the card: qye for its balance and the hidden
    // djh for its own number. Without djh SaveTopUp refuses the save.
    card.pickWith = [](MasterForm& form) { return PickEtcCard(form, QStringLiteral("qye"), QStringLiteral("djh")); };
    card.pickNext = QStringLiteral("Edit4");
    FieldSpec remark = Field(QStringLiteral("bzsm"), QStringLiteral("备注"), QStringLiteral("Edit5"));
    // The same length as the column bzsm text(200) in x_etcczb.
    remark.maxLength = 200;
    // Plate and balance are read-only because they belong to the picked card. The balance shown is
    // for information: qye is not handed to SaveTopUp, which reads the card again under its lock.
    s.fields = {card,
                readOnly(Field(QStringLiteral("cphm"), QStringLiteral("车牌号码"), QStringLiteral("edit2"))),
                readOnly(Field(QStringLiteral("qye"), QStringLiteral("充值前余额"), QStringLiteral("Edit3"))),
                Field(QStringLiteral("czje"), QStringLiteral("本次充值金额"), QStringLiteral("Edit4")),
                remark,
                shownPicker(DateField(QStringLiteral("drq"), QStringLiteral("充值日期"), QStringLiteral("Edit6"))),
                handler(QStringLiteral("Edit7")),
                NumberNoField()};   // the picked card's own number
    // Only the table is named, with no columns or checks, because TFormxzectcz::writeRecord leaves
    // both checking and writing to SaveTopUp.
    s.record.table = QStringLiteral("x_etcczb");
    s.nameField = QStringLiteral("Edit1");
    s.todayColumns = {QStringLiteral("drq")};
    s.saveCaption = QStringLiteral("确定");
    s.addMessage = QStringLiteral("充值成功！");
    return s;
}

// The tab number counts from 1, while EtcPage::Kind counts from 0: the cards page, kind 0, gets
// cbsscd1.
SearchBoxSpec fleetBox(int tab) {
    return {QStringLiteral("所属车队"), QStringLiteral("cbsscd%1").arg(tab), SearchBoxSpec::Fleet};
}

// The two kinds come from the Costs constants, since the chosen text is passed on unchanged as the
// filter's choice in OpenPayments.
SearchBoxSpec paymentKinds(const QString& objectName) {
    return {QStringLiteral("付款方式"), objectName, SearchBoxSpec::Choice,
            {QStringLiteral("所有"), Costs::kEtcToll, Costs::kCashToll}};
}

ListWindowSpec pageSpec(EtcPage::Kind kind) {
    ListWindowSpec s;
    // The default for the pages; the cash page replaces it with a date window further down.
    s.firstLoad = ListWindowSpec::FirstLoad::OwnQuery;
    s.afterSave = ListWindowSpec::AfterSave::Reopen;
    s.enforceModifyRight = true;
    s.deleteAsk = ListWindowSpec::DeleteAsk::Plain;
    s.storeClickedId = false;
    s.countLabel = QStringLiteral("总记录数");
    s.showCount = kind == EtcPage::Cards;   // the other tabs' bars: their total alone
    // There is no edit button in this set, and the pages that use it set no editForm: their
    // entries are added or deleted.
    const int paying = ListWindowSpec::Search | ListWindowSpec::Add | ListWindowSpec::Delete | ListWindowSpec::Export |
                       ListWindowSpec::Close;
    switch (kind) {
    case EtcPage::Cards:
        s.caption = QStringLiteral("ETC登记管理");
        s.table.table = QStringLiteral("x_etcb");
        s.table.search = EtcCards::CardSearch();
        // The order of the boxes is the contract with CardSearch: position 0 is the search text,
        // position 1 the fleet.
        s.boxes = {{QStringLiteral("输入ETC编号\n或车牌号码"), QStringLiteral("Edit1")}, fleetBox(1)};
        s.columns = Columns({{"etcbh", "ETC编号"}, {"cphm", "车牌号"}, {"drq", "登记日期"}, {"ye", "当前余额"},
                             {"jsr", "经手人"}, {"sscd", "所属车队"}});
        s.addForm = [](QWidget* owner) { return new Tformxzetc(owner, false); };
        s.editForm = [](QWidget* owner) { return new Tformxzetc(owner, true); };
        break;
    case EtcPage::TopUps:
        s.caption = QStringLiteral("ETC充值");
        s.table.table = QStringLiteral("x_etcczb");
        s.table.search = EtcCards::TopUpSearch();
        // TopUpSearch reads these by position: 0 text, 1 and 2 the dates, 3 the fleet. A box
        // inserted in between would shift the conditions.
        s.boxes = {{QStringLiteral("输入ETC编号\n或车牌号"), QStringLiteral("Edit2")},
                   DateBox(QStringLiteral("充值日期从"), QStringLiteral("Edit3"), QStringLiteral("BitBtn13"), 2),
                   DateBox(QStringLiteral("到"), QStringLiteral("Edit4"), QStringLiteral("BitBtn14")), fleetBox(2)};
        s.buttons = paying;
        s.addCaption = QStringLiteral("充值");
        s.deleteCaption = QStringLiteral("充值删除");
        s.columns = Columns({{"etcbh", "ETC编号"}, {"cphm", "车牌号"}, {"drq", "登记日期"}, {"jsr", "经手人"},
                             {"qye", "充值前余额"}, {"czje", "本次充值金额"}, {"xye", "现余额"}, {"sscd", "所属车队"},
                             {"bzsm", "备注"}});
        s.sumField = QStringLiteral("czje");
        s.sumLabel = QStringLiteral("总充值金额");
        s.addForm = [](QWidget* owner) { return new TFormxzectcz(owner); };
        break;
    case EtcPage::CardPayments:
        s.caption = QStringLiteral("ETC消费管理");
        s.boxes = {{QStringLiteral("输入ETC编号\n或车牌号"), QStringLiteral("Edit5")},
                   DateBox(QStringLiteral("消费日期从"), QStringLiteral("Edit6"), QStringLiteral("BitBtn15"), 2),
                   DateBox(QStringLiteral("到"), QStringLiteral("Edit7"), QStringLiteral("BitBtn16")),
                   paymentKinds(QStringLiteral("ComboBox1")), fleetBox(3)};
        // OpenPayments expects text, from, to, payment kind and fleet at positions 0 to 4. Both
        // payment pages use it and differ in the last argument: here the text also searches the
        // card number, on the cash page the plate alone.
        s.search = [](Query& q, const QStringList& boxes) { EtcCards::OpenPayments(q, boxes, false); };
        s.columns = Columns({{"etcbh", "ETC编号"}, {"cphm", "车牌号"}, {"drq", "消费日期"}, {"jsr", "经手人"},
                             {"qye", "消费前余额"}, {"xhje", "本次消费金额"}, {"xye", "现余额"}, {"bzsm", "备注"},
                             {"fylb", "付款方式"}, {"sscd", "所属车队"}});
        s.addForm = [](QWidget* owner) { return new TFormetcxh(owner); };
        break;
    case EtcPage::CashPayments:
        s.caption = QStringLiteral("过路费(现金)");
        s.boxes = {{QStringLiteral("输入车牌号"), QStringLiteral("Edit8")},
                   DateBox(QStringLiteral("消费日期从"), QStringLiteral("Edit9"), QStringLiteral("BitBtn17"), 2),
                   DateBox(QStringLiteral("到"), QStringLiteral("Edit10"), QStringLiteral("BitBtn18")),
                   paymentKinds(QStringLiteral("ComboBox2")), fleetBox(4)};
        s.search = [](Query& q, const QStringList& boxes) { EtcCards::OpenPayments(q, boxes, true); };
        // The dates start at the last 30 days.
        s.firstLoad = ListWindowSpec::FirstLoad::DateWindow;
        s.windowDays = 30;
        s.columns = Columns({{"cphm", "车牌号"}, {"xhje", "本次消费金额"}, {"drq", "消费日期"}, {"jsr", "经手人"},
                             {"bzsm", "备注"}, {"fylb", "付款方式"}, {"sscd", "所属车队"}});
        s.addForm = [](QWidget* owner) { return new TFormgsxj(owner); };
        break;
    }
    // Both payment pages list rows of x_etcxhb, so table, buttons, captions and sum are set once
    // for the two. The page titles do not narrow the rows; the payment kind box does.
    if (kind == EtcPage::CardPayments || kind == EtcPage::CashPayments) {
        s.table.table = QStringLiteral("x_etcxhb");
        s.buttons = paying;
        s.addCaption = QStringLiteral("消费");
        s.deleteCaption = QStringLiteral("消费删除");
        s.sumField = QStringLiteral("xhje");
        s.sumLabel = QStringLiteral("总消费金额");
    }
    return s;
}

}  // namespace

// ---------------------------------------------------------------- dialogs

Tformxzetc::Tformxzetc(QWidget* owner, bool edit) : MasterForm(cardForm(edit), owner) {
    setObjectName(QStringLiteral("Tformxzetc"));
    // 重填: a new number and empty fields.
    connect(addButton(QStringLiteral("重填"), QStringLiteral("BitBtn3"), closeButton()), &QPushButton::clicked, this, [this] {
        Guarded([&] {
            startNew();
            focusFirst();
        });
    });
}

void Tformxzetc::fill(const Query& row) {
    MasterForm::fill(row);
    // The balance as stored now, not as the list read it: a payment may have come since.
    m_shownBalance = EtcCards::StoredBalance(rowId()).value_or(row.num(QStringLiteral("ye")));
    // The base fill has already put the list's balance in the field, so this has to come after it.
    setText(QStringLiteral("ye"), Fmt::number(m_shownBalance));
    // Read back from the field and not taken from the formatted number, so that a text altered by
    // the field itself is not mistaken for a change by the user.
    m_shownBalanceText = text(QStringLiteral("ye"));
}

std::optional<Master::Refusal> Tformxzetc::writeRecord(const Master::Texts& texts, qint64* iid) {
    // A new card goes the general way, where CardRecord(false) includes the opening balance.
    if (!editing()) return MasterForm::writeRecord(texts, iid);
    // The change is judged by text, not by value: where the field showed 100, typing 100.00 counts
    // as changed. The balance is then compared under the lock and written again with the same
    // value.
    return EtcCards::SaveCardEdit(texts, rowId(), m_shownBalance, text(QStringLiteral("ye")) != m_shownBalanceText);
}

TFormxzectcz::TFormxzectcz(QWidget* owner) : MasterForm(topUpForm(), owner) {
    setObjectName(QStringLiteral("TFormxzectcz"));
}

std::optional<Master::Refusal> TFormxzectcz::writeRecord(const Master::Texts& t, qint64*) {
    auto v = [&](const char* column) { return Master::TextOf(t, QString::fromLatin1(column)); };
    // The values follow the member order of TopUp. All of them are strings, so a swapped pair
    // would still compile and end up in the wrong columns.
    auto r = EtcCards::SaveTopUp({v("djh"), v("etcbh"), v("cphm"), v("czje"), v("drq"), v("jsr"), v("bzsm")});
    // Set only after a successful save, from the same trimmed plate that SaveTopUp used for the
    // row's sscd.
    if (!r) CurrentFleet = Master::VehicleFleet(v("cphm").trimmed());
    return r;
}

TFormetcxh::TFormetcxh(QWidget* owner) : TFormbtetcxh(owner) {
    setObjectName(QStringLiteral("TFormetcxh"));
    withoutTrip();
    // Just the object names of the widgets change here; the column names djh and etcdjh stay as
    // they are.
    field(QStringLiteral("djh"))->setObjectName(QStringLiteral("ezddjh"));
    field(QStringLiteral("etcdjh"))->setObjectName(QStringLiteral("edjh"));
}

TFormgsxj::TFormgsxj(QWidget* owner)
    : TFormbtgsxj(owner, QStringLiteral("过路费（现金）"),
                  {QStringLiteral("Edit2"), QStringLiteral("Edit4"), QStringLiteral("Edit5"), QStringLiteral("Edit6"),
                   QStringLiteral("Edit7")}) {
    setObjectName(QStringLiteral("TFormgsxj"));
    withoutTrip();
    field(QStringLiteral("djh"))->setObjectName(QStringLiteral("ezddjh"));
    // Fixed last, so that the size hint is taken after withoutTrip has changed the form.
    setFixedSize(sizeHint());
}

// ---------------------------------------------------------------- the window

EtcPage::EtcPage(Kind kind, QWidget* parent) : MasterListWindow(pageSpec(kind), parent), m_kind(kind) {
    // Indexed by Kind: Cards (0) gives dbgrid3, CashPayments (3) gives DBGridEh1. A new kind needs
    // an entry here and in kSheets, or the read runs past the end.
    static const char* const kGrids[] = {"dbgrid3", "dbgrid2", "dbgrid1", "DBGridEh1"};
    grid()->setObjectName(QString::fromLatin1(kGrids[kind]));
    grid()->setRowNumbers(true);
}

// Returns false only when the user declines. A refused card deletion shows its message and still
// returns true after the list was run again.
bool EtcPage::deleteCurrent() {
    if (!Prompt::ask(m_spec.deleteText)) return false;
    // Taken before the delete and the new search, while the list still stands on the chosen row.
    const qint64 iid = m_list.integer(QStringLiteral("iid"));
    switch (m_kind) {
    case Cards:
        if (const auto refused = EtcCards::DeleteCard(iid)) Prompt::warning(refused->message);
        break;
    case TopUps: EtcCards::DeleteTopUp(iid); break;
    case CardPayments:
    // Both kinds of payment are toll lines, so one call covers the two pages.
    case CashPayments: Costs::DeleteLine(Costs::Kind::Toll, iid); break;
    }
    // Runs after a refusal too, which brings the list up to date with what others have saved.
    runSearch();
    return true;
}

TFormetcgl::TFormetcgl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFormetcgl"));
    setWindowTitle(QStringLiteral("ETC管理"));
    // Closing destroys the window together with its pages, so a pointer from page() must not be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    static const char* const kSheets[] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4"};
    // The order has to be that of the enum, because page() and setTabVisible use the kind as an
    // index.
    for (EtcPage::Kind kind : {EtcPage::Cards, EtcPage::TopUps, EtcPage::CardPayments, EtcPage::CashPayments}) {
        auto* page = new EtcPage(kind, PageControl1);
        page->setObjectName(QString::fromLatin1(kSheets[kind]));
        page->embedAsPage(this);
        PageControl1->addTab(page, page->desc().caption);
        m_pages << page;
    }
    // The payment tabs are there, but no tab of theirs is shown.
    PageControl1->setTabVisible(EtcPage::CardPayments, false);
    // A hidden tab keeps its index, whereas a removed one would shift those behind it and break
    // the match between tab and m_pages.
    PageControl1->setTabVisible(EtcPage::CashPayments, false);
    // The signal is connected after the tabs were added: the first addTab already emits
    // currentChanged, which would start a search while the pages are still being built.
    outer->addWidget(PageControl1);
    // The tab that becomes active lists again.
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int i) { Guarded([&] { m_pages.at(i)->onSearch(); }); });
}

