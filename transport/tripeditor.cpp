/*
 * Enters a new trip or edits a stored one together with its goods lines, and prints its transport
 * sheet. The head lives in the form's fields and the goods lines in a buffer shown by the grid,
 * both tied to the number in Edit2. Either reset() or fillForEdit() has to run before the user
 * works, since they set the mode, the number and the buffer that save() relies on. While the user
 * types, the amount rules derive the dependent amounts, with m_quiet keeping them from starting
 * themselves again. A save checks, stores, optionally prints and empties the buffer, then closes
 * after an edit or starts the next trip.
 */
#include "transport/tripeditor.h"

#include "core/ui/datepicker.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/guardedsave.h"
#include "core/savemarks.h"
#include "core/ui/keyboard.h"
#include "core/helpers.h"
#include "core/ui/linegrid.h"
#include "core/numbering.h"
#include "core/ui/prompt.h"
#include "core/report/ui/reports.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/ui/widgetkit.h"
#include "masterdata/goodswindows.h"
#include "masterdata/lookupdialogs.h"
#include "masterdata/masterwindows.h"
#include "transport/tripprint.h"
#include "transport/tripqueries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

using namespace Trips;

namespace {

// An editable box that starts with no item chosen, so its text is empty until the user or the code
// sets it. The items are suggestions; other text can be typed as well.
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->addItems(items);
    c->setCurrentIndex(-1);
    return c;
}

}  // namespace

TFormxzys::TFormxzys(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormxzys"));
    setWindowTitle(QStringLiteral("编辑车辆运输"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    const auto edit = [this](const char* name) { return NamedEdit(this, QString::fromLatin1(name)); };
    const auto button = [this](const char* name, const QString& caption) {
        return NamedButton(this, QString::fromLatin1(name), caption);
    };
    const QString more = QStringLiteral(">>>");
    Edit1 = edit("Edit1");
    Edit2 = edit("Edit2");
    // The number is set by code alone: by reset(), fillForEdit() and save().
    Edit2->setReadOnly(true);
    Edit3 = edit("Edit3");
    Edit4 = edit("Edit4");
    Edit19 = edit("Edit19");
    Edit19->setReadOnly(true);
    Edit26 = edit("Edit26");
    elxdh = edit("elxdh");
    Edit5 = edit("Edit5");
    Edit17 = edit("Edit17");
    Edit18 = edit("Edit18");
    Edit6 = edit("Edit6");
    Edit7 = edit("Edit7");
    Edit8 = edit("Edit8");
    Edit9 = edit("Edit9");
    Edit10 = edit("Edit10");
    Edit11 = edit("Edit11");
    Edit20 = edit("Edit20");
    Edit27 = edit("Edit27");
    Edit22 = edit("Edit22");
    for (QLineEdit* e : {Edit9, Edit10, Edit20, Edit27, Edit22}) InstallNumericFilter(e);
    ComboBox1 = combo(this, "ComboBox1", {QStringLiteral("开票"), QStringLiteral("一票制"), QStringLiteral("不开票")});
    ComboBox2 = combo(this, "ComboBox2", {kSettled, kUnsettled});
    Edit12 = edit("Edit12");
    Edit13 = edit("Edit13");
    Edit14 = edit("Edit14");
    Edit15 = edit("Edit15");
    Edit24 = edit("Edit24");
    Edit25 = edit("Edit25");
    Edit16 = edit("Edit16");
    cbjsr = combo(this, "cbjsr", {});
    Edit21 = edit("Edit21");
    // The two hidden fields stand for tjdd and xhdd in fieldOf(). They carry the values
    // fillForEdit() loads, although the user does not see them.
    Edit21->hide();
    Edit23 = edit("Edit23");
    Edit23->hide();
    cb1 = new QCheckBox(QStringLiteral("保存直接打印"), this);
    cb1->setObjectName(QStringLiteral("cb1"));

    BitBtn1 = button("BitBtn1", QStringLiteral("保存"));
    BitBtn2 = button("BitBtn2", QStringLiteral("返回"));
    BitBtn3 = button("BitBtn3", QStringLiteral("选择"));
    BitBtn4 = button("BitBtn4", more);
    BitBtn5 = button("BitBtn5", more);
    BitBtn6 = button("BitBtn6", more);
    BitBtn7 = button("BitBtn7", more);
    BitBtn8 = button("BitBtn8", more);
    BitBtn14 = button("BitBtn14", more);
    BitBtn15 = button("BitBtn15", QStringLiteral("添加货物类型"));
    BitBtn16 = button("BitBtn16", QStringLiteral("打印运输单"));
    BitBtn17 = button("BitBtn17", QStringLiteral("运输单设计"));
    BitBtn18 = button("BitBtn18", QStringLiteral("新增货品"));
    ini = button("ini", QStringLiteral("ini"));
    // Hidden, but wired below like the other buttons: a click from code on ini starts a new trip,
    // and one on prt prints without a preview.
    ini->hide();
    prt = button("prt", QStringLiteral("prt"));
    prt->hide();
    AttachPickerButton(Edit3, BitBtn3);
    AttachPickerButton(Edit4, BitBtn6);

    // Every text field takes the length of its column and is wide enough to show it; the
    // dates and times, kept as typed, are as wide as a date (yyyy-MM-dd) and a time (HH:mm:ss).
    for (const char* column : {"djh", "cphm", "jsy", "sscd", "khmc", "tell", "hwmc", "ksdm", "jsdm", "dw", "bzsm",
                               "tjdd", "xhdd"})
        LimitToColumn(fieldOf(QString::fromLatin1(column)), QStringLiteral("cl_ysb"), QString::fromLatin1(column));
    for (QLineEdit* date : {Edit12, Edit14, Edit24}) FitFieldWidth(date, 10);
    for (QLineEdit* time : {Edit13, Edit15, Edit25}) FitFieldWidth(time, 8);

    // Layout: the trip's fields in three label/field pairs a row, then the goods lines.
    auto* fields = new QGridLayout;
    // The running cell of put(), which counts label/field pairs, not grid columns. The fifth call
    // lands in row 1, pair 1, which is grid columns 2 and 3; the sixth fills pair 2 and moves on
    // to row 2.
    int row = 0, col = 0;
    const auto put = [&](const QString& label, QWidget* field, QWidget* extra = nullptr, QWidget* extra2 = nullptr) {
        fields->addWidget(new QLabel(label, this), row, col * 2, Qt::AlignRight);
        auto* box = new QHBoxLayout;
        box->setSpacing(2);
        box->addWidget(field, 1);
        if (extra) box->addWidget(extra);
        if (extra2) box->addWidget(extra2);
        fields->addLayout(box, row, col * 2 + 1);
        if (++col == 3) {
            col = 0;
            ++row;
        }
    };
    put(QStringLiteral("登记日期"), Edit1, AttachDatePicker(Edit1, QStringLiteral("BitBtn11"), Edit3));
    put(QStringLiteral("自动单号"), Edit2);
    put(QStringLiteral("车牌号"), Edit3, BitBtn3);
    put(QStringLiteral("所属车队"), Edit19);
    put(QStringLiteral("驾驶员"), Edit4, BitBtn6);
    put(QStringLiteral("客户名称"), Edit26, BitBtn14);
    put(QStringLiteral("联系电话号"), elxdh);
    put(QStringLiteral("货物类型"), Edit5, BitBtn8, BitBtn15);
    put(QStringLiteral("发车地址"), Edit17, BitBtn4);
    put(QStringLiteral("到达地址"), Edit18, BitBtn5);
    put(QStringLiteral("单位"), Edit6, BitBtn7);
    put(QStringLiteral("数量/重量"), Edit7);
    put(QStringLiteral("运费单价"), Edit8);
    put(QStringLiteral("运费金额"), Edit9);
    put(QStringLiteral("驾驶员工资比例"), Edit10, new QLabel(QStringLiteral("%(可不填)"), this));
    put(QStringLiteral("驾驶员工资"), Edit11);
    put(QStringLiteral("发票税率"), Edit20, new QLabel(QStringLiteral("%"), this));
    put(QStringLiteral("发票金额"), Edit27);
    put(QStringLiteral("卸车数量"), Edit22);
    put(QStringLiteral("运费性质"), ComboBox1);
    put(QStringLiteral("运费结算状态"), ComboBox2);
    // Each date with its time beside it.
    const auto time = [this](QLineEdit* timeEdit) {
        // Adding the time field to this layout makes it a child of the pair widget instead of the
        // dialog. fieldOf() still finds it, because findChild searches the whole tree below the
        // dialog.
        auto* pair = new QWidget(this);
        auto* line = new QHBoxLayout(pair);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        line->addWidget(new QLabel(QStringLiteral("时间"), pair));
        line->addWidget(timeEdit);
        return pair;
    };
    put(QStringLiteral("发出日期"), Edit12, AttachDatePicker(Edit12, QStringLiteral("BitBtn9"), Edit13), time(Edit13));
    put(QStringLiteral("到达日期"), Edit14, AttachDatePicker(Edit14, QStringLiteral("BitBtn10"), Edit15), time(Edit15));
    put(QStringLiteral("返回日期"), Edit24, AttachDatePicker(Edit24, QStringLiteral("BitBtn13"), Edit25), time(Edit25));
    // The times keep their place in the Tab order after moving into their cells.
    for (auto [a, b] : {std::pair{Edit12, Edit13}, std::pair{Edit13, Edit14}, std::pair{Edit14, Edit15},
                        std::pair{Edit15, Edit24}, std::pair{Edit24, Edit25}, std::pair{Edit25, Edit16}})
        QWidget::setTabOrder(a, b);
    put(QStringLiteral("经手人"), cbjsr);
    // The 25 pairs above leave the last row (row 8) with one pair in it, so the row is advanced by
    // hand to 9. After a number of pairs divisible by three, put() would already have moved on and
    // this step would leave an empty row.
    fields->addWidget(new QLabel(QStringLiteral("备注说明"), this), ++row, 0, Qt::AlignRight);
    fields->addWidget(Edit16, row, 1, 1, 5);

    auto* goodsBox = new QGroupBox(QStringLiteral("车辆货物明细"), this);
    auto* goodsLayout = new QVBoxLayout(goodsBox);
    // The grid works on the shared goods buffer, not on the database. The first column has a
    // lookup that fills the line from the product list; the other columns are typed.
    goods = new LineGrid(goodsBox, QStringLiteral("DBGrid1"), GoodsBuffer(),
                         {{QStringLiteral("spmc"), QStringLiteral("货品名称"), 180,
                           [this](Documents::Line& line, QWidget*) { return pickProduct(line); }},
                          {QStringLiteral("xhgg"), QStringLiteral("型号规格"), 150},
                          {QStringLiteral("dw"), QStringLiteral("单位"), 70},
                          {QStringLiteral("sl"), QStringLiteral("数量/重量"), 90},
                          {QStringLiteral("bzsm"), QStringLiteral("备注说明"), 260}});
    goodsLayout->addWidget(goods);
    // A click in the grid and leaving it: 数量/重量 follows the lines' total.
    connect(goods, &LineGrid::posted, this, [this] {
        // With no lines the typed quantity stays, so a trip can be entered without goods details.
        // Setting the field runs the amount rules like typing does: lines of 3 and 4.5 put 7.5
        // there and the freight follows from that.
        if (goods->model()->rowCount() > 0) Edit7->setText(Fmt::number(goods->total(QStringLiteral("sl"))));
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("提示：输入车辆货物明细后，可以打印运输单！"), this));
    buttons->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{cb1, BitBtn18, BitBtn16, BitBtn17, BitBtn1, BitBtn2, ini, prt,
                                                       Edit21, Edit23})
        buttons->addWidget(w);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addWidget(goodsBox, 1);
    outer->addLayout(buttons);
    resize(1000, 640);

    // Quantity, unit price, freight and wage share start the full rules, the tax rate below only
    // the tax rule. The wage (Edit11) and the invoice amount (Edit27) start none, so a figure
    // typed there stands until one of the other fields changes.
    for (QLineEdit* e : {Edit7, Edit8, Edit9, Edit10})
        connect(e, &QLineEdit::textChanged, this, [this] { runAmountRules(false); });
    connect(Edit20, &QLineEdit::textChanged, this, [this] { runAmountRules(true); });
    // Lets eventFilter() turn Enter in the plate and customer fields into a lookup.
    for (QLineEdit* e : {Edit3, Edit26}) e->installEventFilter(this);

    // Wraps each click in Guarded, so that an exception from the action is dealt with there
    // instead of leaving a Qt slot. 保存 is connected apart, because GuardedSave takes a second
    // action as well.
    const auto on = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [f = std::move(f)] { Guarded(f); });
    };
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        GuardedSave([this] { save(); }, [this] {
            // Saved by the attempt the server never answered: the list shows it, the form
            // starts the next trip.
            Buffer::Clear();
            // The callback is optional, hence the test before the call here and in save().
            if (onSaved) onSaved();
            reset();
        });
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    on(BitBtn3, [this] { pickVehicle(); });
    on(BitBtn4, [this] { pickAddress(Edit17); });
    on(BitBtn5, [this] { pickAddress(Edit18); });
    on(BitBtn6, [this] { pickDrivers(); });
    on(BitBtn7, [this] { pickUnit(); });
    on(BitBtn8, [this] { pickGoodsType(); });
    on(BitBtn14, [this] { pickCustomer(); });
    on(BitBtn15, [this] {
        TFormhwmcgl d(this);
        d.exec();
    });
    on(BitBtn18, [this] {
        Tformxzspxx d(this);
        // The button is found by its object name and clicked before the window opens, so the
        // window needs a child of that name.
        d.findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();   // 重填
        d.exec();
    });
    on(BitBtn16, [this] { printSheet(false); });
    on(prt, [this] { printSheet(true); });
    on(BitBtn17, [this] { designSheet(); });
    on(ini, [this] { reset(); });
    // Connected to clicked and not to toggled: reset() also sets the box, and that must not write
    // the settings. Only a click by the user stores the choice.
    connect(cb1, &QCheckBox::clicked, this, [this](bool ticked) {
        Settings().s_dyys = ticked ? QStringLiteral("是") : QStringLiteral("否");
        Settings().Save();
    });
}

TFormxzys::~TFormxzys() = default;

// Maps a column of the trip table, in any letter case, to its line edit by object name. Columns
// kept in combo boxes (yfxz, jszt, czy) are not in the table and give null. Several callers use
// the result without a test, so a column they name must have an entry here.
QLineEdit* TFormxzys::fieldOf(const QString& column) const {
    static const QHash<QString, const char*> names = {
        {"drq", "Edit1"},   {"djh", "Edit2"},   {"cphm", "Edit3"},  {"jsy", "Edit4"},   {"sscd", "Edit19"},
        {"khmc", "Edit26"}, {"tell", "elxdh"},  {"hwmc", "Edit5"},  {"ksdm", "Edit17"}, {"jsdm", "Edit18"},
        {"dw", "Edit6"},    {"sl", "Edit7"},    {"dj", "Edit8"},    {"je", "Edit9"},    {"tcbl", "Edit10"},
        {"jsygz", "Edit11"}, {"fpsl", "Edit20"}, {"fpje", "Edit27"}, {"xcsl", "Edit22"}, {"fcrq", "Edit12"},
        {"fcsj", "Edit13"}, {"ddrq", "Edit14"}, {"ddsj", "Edit15"}, {"fhrq", "Edit24"}, {"fhsj", "Edit25"},
        {"bzsm", "Edit16"}, {"tjdd", "Edit21"}, {"xhdd", "Edit23"},
    };
    const char* name = names.value(column.toLower());
    return name ? findChild<QLineEdit*>(QString::fromLatin1(name)) : nullptr;
}

// Collects the form as column and text, exactly as typed. Trip columns without a line edit are
// passed over in the loop; the three combo boxes are added by hand after it.
Texts TFormxzys::texts() const {
    Texts t;
    for (const Master::Column& c : TripColumns())
        if (QLineEdit* e = fieldOf(c.name)) t.insert(c.name, e->text());
    t.insert(QStringLiteral("yfxz"), ComboBox1->currentText());
    t.insert(QStringLiteral("jszt"), ComboBox2->currentText());
    t.insert(QStringLiteral("czy"), cbjsr->currentText());
    return t;
}

// Every column in AmountColumns() must have a line edit, as the result is not tested for null.
// Each zero written to a watched field runs the amount rules at once, so a later field may already
// hold a derived amount when its turn comes and is then left alone.
void TFormxzys::zeroEmptyAmounts() {
    for (const QString& column : AmountColumns())
        if (QLineEdit* e = fieldOf(column); e->text().isEmpty()) e->setText(QStringLiteral("0"));
}

// Reads all seven amounts, lets the rules work on the copy and writes back only freight, wage, tax
// rate and invoice amount. Quantity, unit price and wage share are input only and stay as the user
// typed them.
void TFormxzys::runAmountRules(bool taxOnly) {
    if (m_quiet) return;
    Amounts a{Edit7->text(), Edit8->text(), Edit9->text(), Edit10->text(), Edit11->text(), Edit20->text(), Edit27->text()};
    if (taxOnly) ApplyTaxRule(a);
    else ApplyAmountRules(a);
    // The rules' results are a fixed point of the rules: write them without running the
    // rules again for each field written.
    m_quiet = true;
    const std::pair<QLineEdit*, const QString*> results[] = {{Edit9, &a.je}, {Edit11, &a.jsygz}, {Edit20, &a.fpsl},
                                                             {Edit27, &a.fpje}};
    // An unchanged field is not written, since setText would move the cursor to the end while the
    // user is typing in it.
    for (const auto& [field, text] : results)
        if (field->text() != *text) field->setText(*text);
    m_quiet = false;
}

// Starts a new trip: today's date, the current time of departure and a fresh number, with the
// other inputs emptied. The flag is raised meanwhile, because clearing the fields one by one would
// otherwise run the rules on half-emptied amounts.
void TFormxzys::reset() {
    m_edit = false;
    ForgetTyping(this);
    m_quiet = true;
    const QDate today = QDate::currentDate();
    Edit1->setText(Fmt::date(today));
    Edit12->setText(Fmt::date(today));
    Edit13->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    Edit2->setText(NewTransportNo());
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit14, Edit15, Edit16,
                         Edit17, Edit18, Edit20, Edit27, Edit22, Edit21, Edit23, Edit24, Edit25, Edit26, elxdh})
        e->clear();
    // 所属车队 keeps the previous trip's fleet until the vehicle lookup sets it again.
    ComboBox1->setCurrentText(QString());
    ComboBox2->setCurrentText(QString());
    m_quiet = false;
    // Needs the new number in Edit2, as do the goods reload and the buffer. The buffer is reset
    // first so that the grid does not show the previous trip's lines.
    Buffer::Reset(Edit2->text());
    reloadGoods();
    cbjsr->clear();
    // The staff list is read again for each new trip, then the user of the session is proposed as
    // the handler.
    Query q;
    q.sql(QStringLiteral("select ygxm from cl_ygb order by ygxm")).open();
    for (q.first(); !q.eof(); q.next()) cbjsr->addItem(q.str(QStringLiteral("ygxm")));
    cbjsr->setCurrentText(SessionUserName);
    cb1->setChecked(Settings().s_dyys == QStringLiteral("是"));
}

// Loads the trip on which the query stands and turns the form to edit mode, in which save()
// updates instead of adding. The rules stay active here, so the order of the fields matters:
// freight comes after quantity and unit price, the wage after its share, and each stored figure is
// written over the one just derived.
void TFormxzys::fillForEdit(const Query& trip) {
    m_edit = true;
    Edit1->setText(Fmt::date(trip.date(QStringLiteral("drq"))));
    Edit2->setText(trip.str(QStringLiteral("djh")));
    // In this order, the amount rules running as each field changes.
    for (const char* column : {"cphm", "jsy", "hwmc", "ksdm", "jsdm", "dw", "sl", "dj", "je", "tcbl", "jsygz", "fcrq",
                               "fcsj", "ddrq", "ddsj", "bzsm", "sscd", "fpsl", "tjdd", "xcsl"}) {
        const QString c = QString::fromLatin1(column);
        // Amounts are read as numbers and formatted; the other columns, dates and times among
        // them, are taken over as stored text.
        const bool number = AmountColumns().contains(c);
        fieldOf(c)->setText(number ? Fmt::number(trip.num(c)) : trip.str(c));
    }
    ComboBox1->setCurrentText(trip.str(QStringLiteral("yfxz")));
    ComboBox2->setCurrentText(trip.str(QStringLiteral("jszt")));
    for (const char* column : {"xhdd", "fhrq", "fhsj", "khmc"})
        fieldOf(QString::fromLatin1(column))->setText(trip.str(QString::fromLatin1(column)));
    // Has to come after the tax rate, whose change runs the tax rule and can write this field.
    // Setting the invoice amount itself runs no rule, so the stored figure remains.
    Edit27->setText(Fmt::number(trip.num(QStringLiteral("fpje"))));
    elxdh->setText(trip.str(QStringLiteral("tell")));
    // The box is editable, so a handler who is not in its list is shown all the same. The list
    // itself is filled in reset().
    cbjsr->setCurrentText(trip.str(QStringLiteral("czy")));
    Buffer::LoadTrip(Edit2->text());
    reloadGoods();
}

// Posts the grid first, so that the line still being edited is in the buffer before the fields and
// lines are read. The check comes before the empty amounts become zeros and so sees what the user
// really left empty. A refused column that sits in a combo box gives the message but moves no
// focus.
void TFormxzys::save() {
    goods->post();
    if (const auto refused = CheckTrip(texts())) {
        Prompt::warning(refused->message);
        if (QLineEdit* e = fieldOf(refused->column)) e->setFocus();
        return;
    }
    zeroEmptyAmounts();
    // SaveTrip returns the number the trip was stored under, which may differ from the one on the
    // form. The shown number is kept to tell the user about the change, and the stored one goes
    // into Edit2 so that the printed sheet carries it.
    const QString shown = Edit2->text();
    const QString number = SaveTrip(texts(), Buffer::Lines(), m_edit);
    Edit2->setText(number);
    // Printing reads the form, so it runs before reset() empties it. If the sheet is refused, the
    // user is warned and the steps below go on, as the trip is already stored.
    if (cb1->isChecked()) printSheet(true);
    Buffer::Clear();
    if (onSaved) onSaved();
    if (m_edit) {
        Prompt::info(QStringLiteral("修改成功！"));
        accept();
        return;
    }
    // Replaces Edit2 with the next trip's number; the message after it uses the two numbers kept
    // above.
    reset();
    Prompt::info(QStringLiteral("新增成功！") + NumberChangedNote(shown, number));
}

// Prints the sheet from the form as it stands, saved or not: straight to the printer when direct,
// otherwise as a preview. Date, number, plate and customer are filled in first because the check
// needs them; a refusal ends here with the form unchanged.
void TFormxzys::printSheet(bool direct) {
    goods->post();
    SheetHeader h;
    h.drq = Edit1->text();
    h.djh = Edit2->text();
    h.cphm = Edit3->text();
    h.khmc = Edit26->text();
    if (const auto refused = CheckSheet(h)) {
        Prompt::warning(refused->message);
        return;
    }
    // Before the freight is read below, so that an empty amount does not reach the sheet as a
    // blank.
    zeroEmptyAmounts();
    // The arrival address serves as the customer's address; pickCustomer() puts it there.
    h.khdz = Edit18->text();
    h.khdh = elxdh->text();
    h.jsyxm = Edit4->text();
    h.fcrq = Edit12->text();
    h.fcsj = Edit13->text();
    h.fcdz = Edit17->text();
    h.yfje = Edit9->text();
    h.bzsm = Edit16->text();
    h.jsr = cbjsr->currentText();
    const bool filled = FillTransportSheet(h, Reports::context());
    // The grid is read again whether or not the sheet could be filled; only the printing depends
    // on the result.
    reloadGoods();
    if (!filled) return;
    if (direct) Reports::printDirect(QStringLiteral("sdg"));
    else Reports::preview(QStringLiteral("sdg"), this);
}

// Edit2 must already hold the trip's number, since the grid takes it from there.
void TFormxzys::reloadGoods() {
    goods->setNumber(Edit2->text());
    goods->reload();
}

// Searches by the name typed in the line. Without a choice the line stays untouched and false is
// returned. Otherwise name, model and unit are replaced and the line gets the trip's number, while
// quantity and remark keep what they had.
bool TFormxzys::pickProduct(Documents::Line& line) {
    Lookups::PickedRow row;
    const auto found = Lookups::SearchFirstProduct(line.text(QStringLiteral("spmc")), this, &row,
                                          QStringLiteral("没有查询到您需要的记录！"));
    if (!Lookups::Chosen(found)) return false;
    for (const char* column : {"spmc", "xhgg", "dw"})
        line.values.insert(QString::fromLatin1(column), row.text(QString::fromLatin1(column)));
    line.values.insert(QStringLiteral("djh"), Edit2->text());
    return true;
}

void TFormxzys::designSheet() { Reports::design(QStringLiteral("sdg"), this); }

// Sets the plate as the list spells it and the vehicle's fleet with it. The fleet field is
// read-only, so for a new trip this lookup is what fills it.
void TFormxzys::pickVehicle() {
    Lookups::PickedRow row;
    const auto found = Lookups::SearchFirstVehicle(Edit3->text(), this, &row);
    if (!Lookups::Chosen(found)) return;
    Edit3->setText(row.text(QStringLiteral("cphm")));
    Edit19->setText(row.text(QStringLiteral("sscd")));
}

void TFormxzys::pickDrivers() {
    if (const auto names = Lookups::PickDriverNames(this)) Edit4->setText(*names);
}

// Also replaces the arrival address and the telephone number, even where the user had typed
// others.
void TFormxzys::pickCustomer() {
    Lookups::PickedRow row;
    const auto found = Lookups::SearchFirstPartnerUnit(Edit26->text(), this, &row);
    if (!Lookups::Chosen(found)) return;
    Edit26->setText(row.text(QStringLiteral("Gsmc")));
    Edit18->setText(row.text(QStringLiteral("dwdz")));
    elxdh->setText(row.text(QStringLiteral("tell")));
}

// Serves both address fields with the address of the chosen unit. After the departure address the
// focus goes on to the arrival address; after the arrival address it is left alone.
void TFormxzys::pickAddress(QLineEdit* field) {
    const auto picked = Lookups::Pick(Lookups::Kind::PartnerUnit, this);
    if (!picked) return;
    field->setText(picked->text(QStringLiteral("dwdz")));
    if (field == Edit17) Edit18->setFocus();
}

void TFormxzys::pickUnit() {
    if (const auto picked = Lookups::Pick(Lookups::Kind::CodeName, this)) Edit6->setText(picked->text(QStringLiteral("bmmc")));
}

// The unit of the goods type replaces the one in the form, so a different unit has to be entered
// after this choice.
void TFormxzys::pickGoodsType() {
    const auto picked = Lookups::Pick(Lookups::Kind::GoodsType, this);
    if (!picked) return;
    Edit5->setText(picked->text(QStringLiteral("hwmc")));
    Edit6->setText(picked->text(QStringLiteral("dw")));
}

// Enter in the plate or customer field starts the lookup and is swallowed, whether or not
// something was chosen. Passed on, it would reach the dialog, where Enter presses the default
// button. Guarded keeps exceptions from leaving the event handler.
bool TFormxzys::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == Edit3) Guarded([&] { pickVehicle(); });
            else if (o == Edit26) Guarded([&] { pickCustomer(); });
            return o == Edit3 || o == Edit26;
        }
    }
    return QDialog::eventFilter(o, e);
}
