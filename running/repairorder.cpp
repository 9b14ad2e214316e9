/*
 * Edits one repair order on screen: the header in the upper fields, a line being typed in the
 * middle ones, and the lines entered so far in the grid. Lines go into a buffer table in the local
 * database at once, and the grid reads them back through m_lines; the header lives in the fields
 * until saveOrder hands both to Repairs. m_saved decides whether that save adds an order or
 * rewrites a stored one. After a change to the buffer the window must retotal and reload, since
 * neither follows by itself. A new order needs reset first, which supplies the number and empties
 * the buffer.
 */
#include "running/repairorder.h"

#include "core/ui/datagrid.h"
#include "core/ui/datepicker.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/guardedsave.h"
#include "core/savemarks.h"
#include "core/numbering.h"
#include "core/ui/prompt.h"
#include "core/session.h"
#include "core/ui/widgetkit.h"
#include "masterdata/lookupdialogs.h"
#include "masterdata/masterwindows.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using Repairs::Changed;

TFormqcgl::TFormqcgl(QWidget* owner) : QDialog(owner), m_lines(kLocalDb) {
    setObjectName(QStringLiteral("TFormqcgl"));
    setWindowTitle(QStringLiteral("维修管理"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    const auto edit = [this](const char* name) { return NamedEdit(this, QString::fromLatin1(name)); };
    const auto button = [this](const char* name, const QString& caption) {
        return NamedButton(this, QString::fromLatin1(name), caption);
    };
    Edit1 = edit("Edit1");
    Edit20 = edit("Edit20");
    Edit20->setReadOnly(true);
    Edit2 = edit("Edit2");
    Edit3 = edit("Edit3");
    Edit4 = edit("Edit4");
    Edit5 = edit("Edit5");
    Edit6 = edit("Edit6");
    Edit7 = edit("Edit7");
    Edit8 = edit("Edit8");
    Edit19 = edit("Edit19");
    Edit9 = edit("Edit9");
    Edit10 = edit("Edit10");
    Edit11 = edit("Edit11");
    Edit12 = edit("Edit12");
    Edit13 = edit("Edit13");
    Edit14 = edit("Edit14");
    Edit15 = edit("Edit15");
    Edit16 = edit("Edit16");
    Edit17 = edit("Edit17");
    Edit18 = edit("Edit18");
    for (QLineEdit* e : {Edit4, Edit5, Edit7, Edit14, Edit15, Edit16, Edit17, Edit18}) InstallNumericFilter(e);
    const QString lines = QStringLiteral("cl_wbpjb"), headers = QStringLiteral("cl_wbjlb");
    LimitToColumn(Edit1, lines, QStringLiteral("cphm"));
    LimitToColumn(Edit2, headers, QStringLiteral("Xlcmc"));
    LimitToColumn(Edit6, headers, QStringLiteral("bz"));
    LimitToColumn(Edit19, headers, QStringLiteral("Jsr"));
    LimitToColumn(Edit9, lines, QStringLiteral("wxxm"));
    LimitToColumn(Edit10, lines, QStringLiteral("pjbm"));
    LimitToColumn(Edit11, lines, QStringLiteral("Pjmc"));
    LimitToColumn(Edit12, lines, QStringLiteral("Xhgg"));
    LimitToColumn(Edit13, lines, QStringLiteral("dw"));

    const QString more = QStringLiteral(">>>");
    BitBtn1 = button("BitBtn1", QStringLiteral("输入完一行确定"));
    BitBtn2 = button("BitBtn2", QStringLiteral("修改一行保存"));
    BitBtn3 = button("BitBtn3", QStringLiteral("删除一行"));
    BitBtn4 = button("BitBtn4", QStringLiteral("重填一行"));
    BitBtn5 = button("BitBtn5", QStringLiteral("整张维修单保存"));
    BitBtn6 = button("BitBtn6", QStringLiteral("整张维修单删除"));
    BitBtn7 = button("BitBtn7", QStringLiteral("新增一张维修单"));
    BitBtn8 = button("BitBtn8", QStringLiteral("返回"));
    BitBtn9 = button("BitBtn9", QStringLiteral("取车保存"));
    ini = button("ini", QStringLiteral("ini"));
    ini->hide();
    BitBtn10 = button("BitBtn10", more);
    BitBtn11 = button("BitBtn11", more);
    BitBtn12 = button("BitBtn12", more);
    BitBtn13 = button("BitBtn13", more);
    BitBtn14 = button("BitBtn14", more);
    AttachPickerButton(Edit1, BitBtn10);
    AttachPickerButton(Edit2, BitBtn11);
    AttachPickerButton(Edit19, BitBtn12);
    AttachPickerButton(Edit9, BitBtn13);
    AttachPickerButton(Edit10, BitBtn14);
    // Enter in 小计金额 ends the line's chain on 输入完一行确定, which Enter then presses.
    BitBtn1->setAutoDefault(true);

    // Layout: the header in four label/field pairs a row, the hints, the line fields, the
    // buttons, the grid and its total.
    const auto pairs = [this](QGridLayout* grid, int perRow) {
        // The returned lambda keeps row and col between calls, hence mutable, and wraps after
        // perRow pairs: with four per row the fifth pair lands in row 1, column 0. A pair takes
        // two grid columns, so the third pair of a row sits in grid columns 4 and 5.
        return [this, grid, perRow, row = 0, col = 0](const QString& label, QWidget* field,
                                                      QWidget* extra = nullptr) mutable {
            grid->addWidget(new QLabel(label, this), row, col * 2, Qt::AlignRight);
            auto* box = new QHBoxLayout;
            box->setSpacing(2);
            box->addWidget(field, 1);
            if (extra) box->addWidget(extra);
            grid->addLayout(box, row, col * 2 + 1);
            if (++col == perRow) {
                col = 0;
                ++row;
            }
        };
    };
    auto* head = new QGridLayout;
    auto putHead = pairs(head, 4);
    putHead(QStringLiteral("车牌号"), Edit1, BitBtn10);
    putHead(QStringLiteral("自动编号"), Edit20);
    putHead(QStringLiteral("维保类别"), Edit2, BitBtn11);
    putHead(QStringLiteral("登记日期"), Edit3, AttachDatePicker(Edit3, QStringLiteral("BitBtn15"), Edit4));
    putHead(QStringLiteral("维保总费用"), Edit4);
    putHead(QStringLiteral("维保里程"), Edit5);
    putHead(QStringLiteral("备注"), Edit6);
    putHead(QStringLiteral("下次保养里程"), Edit7);
    putHead(QStringLiteral("下次保养日期"), Edit8, AttachDatePicker(Edit8, QStringLiteral("BitBtn16"), Edit9));
    putHead(QStringLiteral("经手人"), Edit19, BitBtn12);
    auto* note = new QLabel(QStringLiteral("(下次保养数据可不填)"), this);
    note->setStyleSheet(QStringLiteral("color: blue"));
    // The ten header pairs fill rows 0 and 1 and half of row 2, so the note takes the free columns
    // 4 to 7 there. An eleventh pair would land in the same cells.
    head->addWidget(note, 2, 4, 1, 4);

    auto* hint = new QLabel(
        QStringLiteral("提示：请输入一行点“输入完一行确定”按钮，多行输入好后，点软件右下边的“整张维修单保存”按钮！"), this);
    hint->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));

    auto* line = new QGridLayout;
    auto putLine = pairs(line, 4);   // four a row: the order fits a 1366-pixel screen
    putLine(QStringLiteral("维修项目"), Edit9, BitBtn13);
    putLine(QStringLiteral("配件编码"), Edit10, BitBtn14);
    putLine(QStringLiteral("配件名称"), Edit11);
    putLine(QStringLiteral("型号规格"), Edit12);
    putLine(QStringLiteral("单位"), Edit13);
    putLine(QStringLiteral("单价"), Edit14);
    putLine(QStringLiteral("数量"), Edit15);
    putLine(QStringLiteral("材料费"), Edit16);
    putLine(QStringLiteral("工时费"), Edit17);
    putLine(QStringLiteral("小计金额"), Edit18);

    auto* lineButtons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn1, BitBtn2, BitBtn3, BitBtn4}) lineButtons->addWidget(w);
    lineButtons->addStretch();

    DBGrid1 = new DataGrid(this, QStringLiteral("DBGrid1"),
                           {{QStringLiteral("cphm"), QStringLiteral("车牌号码"), 80},
                            {QStringLiteral("wxxm"), QStringLiteral("维修项目"), 100},
                            {QStringLiteral("pjbm"), QStringLiteral("配件编码"), 80},
                            {QStringLiteral("Pjmc"), QStringLiteral("配件名称"), 100},
                            {QStringLiteral("Xhgg"), QStringLiteral("规格"), 80},
                            {QStringLiteral("dw"), QStringLiteral("单位"), 50},
                            {QStringLiteral("Dj"), QStringLiteral("单价"), 60},
                            {QStringLiteral("Sl"), QStringLiteral("数量"), 60},
                            {QStringLiteral("Clf"), QStringLiteral("材料费"), 70},
                            {QStringLiteral("gsf"), QStringLiteral("工时费"), 70},
                            {QStringLiteral("Hjje"), QStringLiteral("小计金额"), 80},
                            {QStringLiteral("djrq"), QStringLiteral("日期"), 90}});
    DBGrid1->setQuery(&m_lines);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(QStringLiteral("合计金额："), this));
    sbTotal = new QLabel(this);
    sbTotal->setObjectName(QStringLiteral("sbTotal"));
    sbTotal->setMinimumWidth(120);
    status->addWidget(sbTotal);

    auto* orderButtons = new QHBoxLayout;
    orderButtons->addWidget(status, 1);
    // The pick-up first, then the whole order: save, delete, a new one, and 返回 last.
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn9, BitBtn5, BitBtn6, BitBtn7, BitBtn8, ini})
        orderButtons->addWidget(w);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(head);
    outer->addWidget(hint);
    outer->addLayout(line);
    outer->addLayout(lineButtons);
    outer->addWidget(DBGrid1, 1);
    outer->addLayout(orderButtons);
    resize(1040, 640);

    // The line arithmetic follows what the operator types.
    const QList<std::pair<QLineEdit*, Changed>> amounts{
        {Edit14, Changed::Price}, {Edit15, Changed::Quantity}, {Edit16, Changed::Material}, {Edit17, Changed::Labour}};
    // textEdited fires for typing and not for setText, so results written back by afterAmountEdit
    // start no further calculation. The init capture which = which is needed because C++17 does
    // not let a lambda capture a structured binding directly.
    for (const auto& [field, which] : amounts)
        connect(field, &QLineEdit::textEdited, this, [this, which = which] { afterAmountEdit(which); });
    // Edit19 and Edit20 are left out, as they have no place in the Enter chain of eventFilter.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13,
                         Edit14, Edit15, Edit16, Edit17, Edit18})
        e->installEventFilter(this);
    // A refused value puts the focus into its field.
    const QList<std::pair<QLineEdit*, const char*>> columns{
        {Edit1, "cphm"},  {Edit20, "djh"},  {Edit2, "xlcmc"},  {Edit3, "drq"},   {Edit4, "wbfy"},
        {Edit5, "wblc"},  {Edit6, "bz"},    {Edit7, "xcwblc"}, {Edit8, "xcbyrq"}, {Edit19, "jsr"},
        {Edit9, "wxxm"},  {Edit10, "pjbm"}, {Edit11, "pjmc"},  {Edit12, "xhgg"},  {Edit13, "dw"},
        {Edit14, "dj"},   {Edit15, "sl"},   {Edit16, "clf"},   {Edit17, "gsf"},   {Edit18, "hjje"}};
    for (const auto& [field, column] : columns) SetFieldColumn(field, QString::fromLatin1(column));

    const auto on = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [f = std::move(f)] { Guarded(f); });
    };
    on(ini, [this] { reset(); });
    on(BitBtn1, [this] { addLine(); });
    on(BitBtn2, [this] { saveLine(); });
    on(BitBtn3, [this] { deleteLine(); });
    on(BitBtn4, [this] { clearLine(); });
    // This button does not go through on, because a save has a third outcome besides done and
    // refused: stored, but with the answer lost. The second callback then brings the window to the
    // state saveOrder would have left, so the next save rewrites the order instead of adding
    // another.
    connect(BitBtn5, &QPushButton::clicked, this, [this] {
        GuardedSave([this] { saveOrder(); }, [this] {
            // Saved by the attempt the server never answered: from here on it is edited.
            m_saved = true;
            clearLine();
            emit orderChanged();
        });
    });
    on(BitBtn6, [this] { deleteOrder(); });
    on(BitBtn7, [this] { newOrder(); });
    on(BitBtn9, [this] { pickup(); });
    connect(BitBtn8, &QPushButton::clicked, this, &QDialog::reject);
    on(BitBtn10, [this] { pickVehicle(); });
    on(BitBtn11, [this] {
        if (auto row = Lookups::Pick(Lookups::Kind::CodeName, this)) Edit2->setText(row->text(QStringLiteral("bmmc")));
    });
    on(BitBtn12, [this] {
        if (auto row = Lookups::Pick(Lookups::Kind::Employee, this)) Edit19->setText(row->text(QStringLiteral("ygxm")));
    });
    on(BitBtn13, [this] {
        if (auto row = Lookups::Pick(Lookups::Kind::CodeName, this)) Edit9->setText(row->text(QStringLiteral("bmmc")));
    });
    on(BitBtn14, [this] { pickPart(); });
    connect(DBGrid1, &DataGrid::rowClicked, this, [this] { Guarded([this] { pickRow(); }); });
}

TFormqcgl::~TFormqcgl() = default;

// ---------------------------------------------------------------- fields

Repairs::Order TFormqcgl::order() const {
    // The initialisers are positional and must follow the member sequence of Repairs::Order. All
    // are raw texts, so a swapped pair would still compile; checks and conversion happen in
    // Repairs.
    return {Edit1->text(), Edit20->text(), Edit2->text(), Edit3->text(), Edit4->text(),
            Edit5->text(), Edit6->text(),  Edit7->text(), Edit8->text(), Edit19->text()};
}

Repairs::LineTexts TFormqcgl::lineTexts() const {
    return {Edit9->text(), Edit10->text(), Edit11->text(), Edit12->text(), Edit13->text(),
            {Edit14->text(), Edit15->text(), Edit16->text(), Edit17->text(), Edit18->text()}};
}

// Recompute changes at most 材料费, 工时费 and 小计金额, so just these are written back. With 单价 12.5, 数量 4
// and an empty 工时费 they become 50, 0 and 50. Equal texts are skipped because setText would move
// the cursor in the field being typed in.
void TFormqcgl::afterAmountEdit(Changed which) {
    Repairs::Amounts a{Edit14->text(), Edit15->text(), Edit16->text(), Edit17->text(), Edit18->text()};
    Repairs::Recompute(a, which);
    for (const auto& [field, value] : {std::pair{Edit16, a.clf}, {Edit17, a.gsf}, {Edit18, a.hjje}})
        if (field->text() != value) field->setText(value);
}

// The number taken here is provisional: the save may return another one. m_saved is cleared along
// with it, so that the next save treats the number as that of a new order.
void TFormqcgl::emptyFields() {
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13, Edit14,
                         Edit15, Edit16, Edit17, Edit18})
        e->clear();
    Edit3->setText(Fmt::date(QDate::currentDate()));
    Edit5->setText(QStringLiteral("0"));
    Edit20->setText(NewRepairNo());
    m_saved = false;
}

// Rows come in the order of entry, so the last one is the newest line. By default it becomes the
// current row again and the row chosen before is lost: saveLine and deleteLine then act on the
// newest line until another row is selected.
void TFormqcgl::reloadLines(bool toLast) {
    m_lines.sql(QStringLiteral("select * from cl_wbpjb order by iid")).open();
    if (toLast) m_lines.setRow(m_lines.rowCount() - 1);
    DBGrid1->reload();
}

// Takes the sum from the buffer, so the buffer must be written first. Lines of 50 and 30 put 80
// into 维保总费用, replacing a total typed by hand; one typed after the last line change is what gets
// saved.
void TFormqcgl::retotal() {
    const QString total = Fmt::number(Repairs::LinesTotal());
    Edit4->setText(total);
    sbTotal->setText(total);
}

// ---------------------------------------------------------------- the order

void TFormqcgl::reset() {
    // The buffer is cleared before the reload, otherwise the grid would show the previous order's
    // lines under the new number. The total panel is not touched here, which is why newOrder sets
    // it to 0 afterwards.
    emptyFields();
    Repairs::LineBuffer().clear();
    reloadLines();
}

void TFormqcgl::newOrder() {
    reset();
    sbTotal->setText(QStringLiteral("0"));
}

// Shows the stored 维保总费用 and does not call retotal, because a typed total or a pick-up may have
// made it differ from the sum of the lines. The stored lines must be in the buffer before
// reloadLines, since the grid reads them from there.
void TFormqcgl::openOrder(const Query& header) {
    Edit1->setText(header.str(QStringLiteral("Cphm")));
    Edit20->setText(header.str(QStringLiteral("djh")));
    Edit2->setText(header.str(QStringLiteral("Xlcmc")));
    Edit3->setText(Fmt::date(header.date(QStringLiteral("drq"))));
    Edit4->setText(Fmt::number(header.num(QStringLiteral("wbfy"))));
    Edit5->setText(Fmt::number(header.num(QStringLiteral("wblc"))));
    Edit7->setText(Fmt::number(header.num(QStringLiteral("xcwblc"))));
    Edit6->setText(header.str(QStringLiteral("bz")));
    const QDate next = header.date(QStringLiteral("xcbyrq"));
    Edit8->setText(next.isValid() ? Fmt::date(next) : QString());
    Edit19->setText(header.str(QStringLiteral("Jsr")));
    Repairs::OpenOrder(Edit20->text());
    m_saved = true;
    reloadLines();
}

void TFormqcgl::saveOrder() {
    for (auto [field, fallback] : {std::pair{Edit4, QStringLiteral("0")}, {Edit5, QStringLiteral("0")}})
        if (field->text().trimmed().isEmpty()) field->setText(fallback);
    // Runs after the loop because it copies 维保里程: with both mileages empty both end up as 0, and
    // 52000 in 维保里程 alone gives 52000 in both. The operator thus sees the values that are stored.
    if (Edit7->text().trimmed().isEmpty()) Edit7->setText(Edit5->text());
    // Kept before Edit20 is overwritten, to compare with the number the save returns. For a
    // rewrite it stays empty, as no newly given number was on show.
    const QString shown = m_saved ? QString() : Edit20->text();
    const QString saved = Repairs::SaveOrder(order(), m_saved);
    // An empty result means the buffer held no lines and nothing was written. A refused field
    // arrives as an exception instead, and then none of the steps below runs.
    if (saved.isEmpty()) return;
    Edit20->setText(saved);
    m_saved = true;
    clearLine();
    emit orderChanged();   // no message: the saved order's number and lines stay in view
    // unless another workstation took the number shown: then the clerk is told which one it is
    if (const QString note = NumberChangedNote(shown, saved); !note.isEmpty())
        Prompt::info(QStringLiteral("整张维修单保存成功！") + note);
}

// An empty buffer ends it without a question. Repairs::DeleteOrder also clears the buffer, and
// clearLine redraws the grid from it. The header fields and the number stay on screen; with
// m_saved false a later save treats them as a new order.
void TFormqcgl::deleteOrder() {
    if (!Repairs::HasLines()) return;
    if (!Prompt::ask(QStringLiteral("您确定要删除整张维修记录吗？"))) return;
    Repairs::DeleteOrder(Edit20->text());
    m_saved = false;
    clearLine();
    emit orderChanged();
}

void TFormqcgl::pickup() {
    // CheckPickup throws on a missing or unreadable field and returns true for a total of 0, which
    // needs the operator's consent. The pick-up goes to the last stored order of the plate,
    // whatever number Edit20 shows, and leaves the buffered lines alone.
    const bool zero = Repairs::CheckPickup(order());
    if (zero && !Prompt::ask(QStringLiteral("维修总费用为0,您确定要保存吗？"))) return;
    Repairs::SavePickup(order());
    emit orderChanged();
    Prompt::info(QStringLiteral("取车信息保存成功，如有配件信息也请输入后，点“配件保存”按钮"));
}

// ---------------------------------------------------------------- lines

void TFormqcgl::addLine() {
    // AddLine throws on a refused value before it writes, so the typed line stays in the fields
    // for correction; they are emptied after the insert.
    Repairs::AddLine(Edit1->text(), Edit20->text(), lineTexts());
    retotal();
    clearLine();
}

// The target is the current row of m_lines, found by its iid. A reload between choosing the row
// and saving would move the change to another line.
void TFormqcgl::saveLine() {
    if (m_lines.isEmpty()) return;
    Repairs::UpdateLine(m_lines.integer(QStringLiteral("iid")), Edit1->text(), lineTexts());
    retotal();
    clearLine();
}

void TFormqcgl::deleteLine() {
    if (m_lines.isEmpty()) return;
    if (!Prompt::ask(QStringLiteral("您确定要删除你选择的这条记录吗？"))) return;
    Repairs::RemoveLine(m_lines.integer(QStringLiteral("iid")));
    retotal();
    clearLine();
}

// Shared last step of adding, changing, deleting and saving. The reload at its end brings the grid
// up to date, so callers write to the buffer first.
void TFormqcgl::clearLine() {
    // 工时费 stays: the next line often has the same labour.
    for (QLineEdit* e : {Edit9, Edit10, Edit11, Edit12, Edit13, Edit14, Edit15, Edit16, Edit18}) e->clear();
    Edit9->setFocus();
    reloadLines();
}

// Copies the current row into the line fields for changing. The plate is not taken over, yet
// saveLine writes Edit1 into the row. Amounts appear as stored, even where 材料费 does not equal 单价
// times 数量.
void TFormqcgl::pickRow() {
    if (m_lines.isEmpty()) return;
    SelectedRecordId = m_lines.integer(QStringLiteral("iid"));
    for (const auto& [field, column] : {std::pair{Edit9, "wxxm"}, {Edit10, "pjbm"}, {Edit11, "Pjmc"}, {Edit12, "Xhgg"},
                                        {Edit13, "dw"}})
        field->setText(m_lines.str(QString::fromLatin1(column)));
    for (const auto& [field, column] : {std::pair{Edit14, "Dj"}, {Edit15, "Sl"}, {Edit16, "Clf"}, {Edit17, "Gsf"},
                                        {Edit18, "Hjje"}})
        field->setText(Fmt::number(m_lines.num(QString::fromLatin1(column))));
}

void TFormqcgl::pickVehicle() {
    Lookups::VehicleFilter all;
    all.fleetScope = false;
    all.orderByPlate = true;
    if (auto row = Lookups::PickVehicle(all, this)) Edit1->setText(row->text(QStringLiteral("cphm")));
}

// The part list names the unit jldw where the lines use dw. The price is set by code and not
// typed, so the calculation is started by hand; with 数量 still empty it changes nothing.
void TFormqcgl::pickPart() {
    auto row = Lookups::Pick(Lookups::Kind::Part, this);
    if (!row) return;
    Edit10->setText(row->text(QStringLiteral("pjbm")));
    Edit11->setText(row->text(QStringLiteral("pjmc")));
    Edit12->setText(row->text(QStringLiteral("xhgg")));
    Edit13->setText(row->text(QStringLiteral("jldw")));
    Edit14->setText(row->text(QStringLiteral("Dj")));
    afterAmountEdit(Changed::Price);
}

// Enter, on either key, moves to the next field of the chain: from Edit8 to Edit9, from Edit18 to
// BitBtn1. Fields are found by object name, so these must match the names given in the
// constructor. Returning true swallows the key, otherwise the dialog would take Enter as a press
// of its default button.
bool TFormqcgl::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static const char* const chain[] = {"Edit1",  "Edit2",  "Edit3",  "Edit4",  "Edit5",  "Edit6",
                                                "Edit7",  "Edit8",  "Edit9",  "Edit10", "Edit11", "Edit12",
                                                "Edit13", "Edit14", "Edit15", "Edit16", "Edit17", "Edit18"};
            const QString name = o->objectName();
            for (size_t i = 0; i < std::size(chain); ++i)
                if (name == QLatin1String(chain[i])) {
                    QWidget* next = i + 1 < std::size(chain)
                                        ? findChild<QLineEdit*>(QString::fromLatin1(chain[i + 1]))
                                        : static_cast<QWidget*>(BitBtn1);
                    next->setFocus();
                    return true;
                }
        }
    }
    return QDialog::eventFilter(o, e);
}

// When reset fails the dialog is not shown, since it could lack a number or still hold the lines
// of an earlier order. exec returns once the window is closed, and the dialog is destroyed with
// this scope.
void OpenRepairOrder(QWidget* owner, const QString& plate) {
    TFormqcgl dialog(owner);
    if (!Guarded([&] { dialog.reset(); })) return;
    dialog.Edit1->setText(plate);
    dialog.exec();
}
