/*
 * Runs the operator window and its small dialogs: browsing, adding, editing and deleting operators
 * and changing their password, fleet or modify right. The window keeps the operators in m_rows and
 * mirrors them row for row in the grid model, so a grid row number is also an index into m_rows.
 * m_mode decides what a save means: Insert writes a new operator, Edit updates the one in
 * m_editIid, and Browse has nothing to save. The dialogs collect input; the window then calls the
 * Operators functions and reloads the grid. Saving, deleting and changing fleet or right require
 * the administrator.
 */
#include "system/operators_window.h"

#include "core/db/database.h"
#include "core/ui/guard.h"
#include "core/helpers.h"
#include "core/passwords.h"
#include "core/ui/prompt.h"
#include "core/rights.h"
#include "core/session.h"
#include "core/ui/widgetkit.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// All password boxes come from here, so masking and the length limit are the same in each dialog.
QLineEdit* passwordEdit(QWidget* owner, const QString& name) {
    auto* e = new QLineEdit(owner);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(Passwords::kMaxLength);
    return e;
}

QPushButton* button(QWidget* owner, const QString& name, const QString& caption) {
    return NamedButton(owner, name, caption);
}

QLabel* label(QWidget* owner, const QString& text) { return new QLabel(text, owner); }

const QString kNotAdmin = QStringLiteral("您不是admin操作员，没有此功能！");

}  // namespace

// This covers the typed characters. The length limit itself is set by passwordEdit from
// Passwords::kMaxLength, so the 7 in this message and in the dialogs' hints must change together
// with that constant.
void InstallPasswordKeyFilter(QLineEdit* edit) {
    InstallDigitsFilter(edit, QStringLiteral("密码为数字，且最长为7位！"));
}

// ---- dialogs -------------------------------------------------------------------------

TDialogfm::TDialogfm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Dialogfm"));
    setWindowTitle(QStringLiteral("对话输入框"));
    // Left empty here; Tuserfm::save puts the operator's code in before the dialog opens, so the
    // user sees whose password is being set.
    Label2 = label(this, {});
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit1 = passwordEdit(this, QStringLiteral("Edit1"));
    InstallPasswordKeyFilter(Edit1);
    BitBtn1 = button(this, QStringLiteral("BitBtn1"), QStringLiteral("确定"));
    BitBtn2 = button(this, QStringLiteral("BitBtn2"), QStringLiteral("取消"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(Label2);
    root->addWidget(label(this, QStringLiteral("请输入密码")));
    root->addWidget(Edit1);
    root->addWidget(label(this, QStringLiteral("提示：密码为数字,且最长不超过7位！")));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    root->addLayout(row);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // This handler passes over an empty box, whereas the confirm button accepts one. For an
    // existing operator an empty entry has a meaning: the stored password stays.
    connect(Edit1, &QLineEdit::returnPressed, this, [this] {
        if (!Edit1->text().isEmpty()) BitBtn1->click();
    });
}

Tmmlr1_fm::Tmmlr1_fm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("mmlr1_fm"));
    setWindowTitle(QStringLiteral("密码录入框"));
    // Edit1 takes the old password, Edit2 the new one and Edit3 its repetition.
    Edit1 = passwordEdit(this, QStringLiteral("Edit1"));
    Edit2 = passwordEdit(this, QStringLiteral("Edit2"));
    Edit3 = passwordEdit(this, QStringLiteral("Edit3"));
    InstallPasswordKeyFilter(Edit1);
    InstallPasswordKeyFilter(Edit2);
    InstallNumericFilter(Edit3);
    BitBtn1 = button(this, QStringLiteral("BitBtn1"), QStringLiteral("确定"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(label(this, QStringLiteral("请输入你的旧密码:")), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(label(this, QStringLiteral("请确认你的新密码:")), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(label(this, QStringLiteral("请确认你的新密码:")), 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(label(this, QStringLiteral("提示：密码为数字,且最长不超过7位！")), 3, 0, 1, 2);
    grid->addWidget(BitBtn1, 4, 1);
    // One action serves both the Escape key and the right-click menu. It has to be added to the
    // dialog itself, because ActionsContextMenu builds its menu from the widget's own actions.
    auto* quit = new QAction(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("N1"));
    quit->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(quit);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(quit, &QAction::triggered, this, &QDialog::reject);
    connect(Edit1, &QLineEdit::returnPressed, Edit2, qOverload<>(&QWidget::setFocus));
    connect(Edit2, &QLineEdit::returnPressed, Edit3, qOverload<>(&QWidget::setFocus));
    // Enter in the last box and the button both go to confirm and not straight to accept, so
    // neither route skips the checks.
    connect(Edit3, &QLineEdit::returnPressed, this, &Tmmlr1_fm::confirm);
    connect(BitBtn1, &QPushButton::clicked, this, &Tmmlr1_fm::confirm);
}

// Checks only that the three boxes are filled and that the new password was typed twice alike.
// Whether the old password is right is found out later by Operators::changePassword. Each refusal
// leaves the dialog open with the focus on the box concerned.
void Tmmlr1_fm::confirm() {
    // The lambda returns nothing, which is why the checks below can report and leave in one return
    // statement.
    auto refuse = [](QLineEdit* e, const QString& text, const QString& title) {
        Prompt::info(text, title);
        e->setFocus();
    };
    if (Edit1->text().isEmpty()) return refuse(Edit1, QStringLiteral("请重输新密码！"), QStringLiteral("系统"));
    if (Edit2->text().isEmpty()) return refuse(Edit2, QStringLiteral("请输入新确认密码！"), QStringLiteral("系统"));
    if (Edit3->text().isEmpty()) return refuse(Edit3, QStringLiteral("请重输确认密码！"), QStringLiteral("系统"));
    // With 1234 and 1243 the focus goes to the repetition, and both entries stay for correction.
    if (Edit2->text() != Edit3->text())
        return refuse(Edit3, QStringLiteral("新密码与确认密码不相符,请重输！"), QStringLiteral("系统"));
    accept();
}

TFormxgcd::TFormxgcd(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Formxgcd"));
    setWindowTitle(QStringLiteral("修改车队信息"));
    // The box starts without entries; changeFleet fills it and selects the operator's present
    // fleet before opening the dialog.
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    BitBtn1 = button(this, QStringLiteral("BitBtn1"), QStringLiteral("确定"));
    BitBtn2 = button(this, QStringLiteral("BitBtn2"), QStringLiteral("返回"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(label(this, QStringLiteral("所属车队")), 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 2);
    grid->addWidget(BitBtn1, 1, 1);
    grid->addWidget(BitBtn2, 1, 2);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxgqx::TFormxgqx(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Formxgqx"));
    setWindowTitle(QStringLiteral("修改权限"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The name is display only: the change applies to the row chosen in the window, not to a name
    // typed here.
    Edit1->setReadOnly(true);
    cbqx = new QComboBox(this);
    cbqx->setObjectName(QStringLiteral("cbqx"));
    // These texts are also the values stored in qxsm. changeModifyRight looks the stored value up
    // among them and writes the chosen text back, so rewording them would break the match with
    // existing rows.
    cbqx->addItems({QStringLiteral("有"), QStringLiteral("无")});
    BitBtn1 = button(this, QStringLiteral("BitBtn1"), QStringLiteral("确定"));
    BitBtn2 = button(this, QStringLiteral("BitBtn2"), QStringLiteral("取消"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(label(this, QStringLiteral("用户(操作员)姓名")), 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 2);
    grid->addWidget(label(this, QStringLiteral("是否有修改和删除权限")), 1, 0);
    grid->addWidget(cbqx, 1, 1, 1, 2);
    grid->addWidget(BitBtn1, 2, 1);
    grid->addWidget(BitBtn2, 2, 2);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormmmts::TFormmmts(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Formmmts"));
    setWindowTitle(QStringLiteral("输入密码"));
    // The dialog compares the entry with nothing. Accepted means only that the user confirmed; the
    // text stays in Edit1 for the caller to check.
    Edit1 = passwordEdit(this, QStringLiteral("Edit1"));
    BitBtn1 = button(this, QStringLiteral("BitBtn1"), QStringLiteral("确定"));
    BitBtn2 = button(this, QStringLiteral("BitBtn2"), QStringLiteral("取消"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(label(this, QStringLiteral("输入admin操作员密码")), 0, 0, 1, 3);
    grid->addWidget(Edit1, 1, 0, 1, 3);
    grid->addWidget(BitBtn1, 2, 1);
    grid->addWidget(BitBtn2, 2, 2);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit1, &QLineEdit::returnPressed, this, &QDialog::accept);
}

// ---- operator window -----------------------------------------------------------------

Tuserfm::Tuserfm(QWidget* parent) : QWidget(parent) {
    // The constructor builds widgets and connections but reads no data; loading waits for the
    // first showEvent.
    setObjectName(QStringLiteral("Tuserfm"));
    setWindowTitle(QStringLiteral("用户管理"));

    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaxLength(7);
    DBEdit2 = new QLineEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setMaxLength(10);
    DBEdit3 = new QLineEdit(this);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    // Stops a fourth character while typing; checkSave still has to refuse an ID that is too
    // short.
    DBEdit3->setMaxLength(3);
    InstallNumericFilter(DBEdit3);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    cbqx = new QComboBox(this);
    cbqx->setObjectName(QStringLiteral("cbqx"));
    cbqx->addItems({QStringLiteral("有"), QStringLiteral("无")});
    // Starts with no choice, so currentText is empty and checkSave makes the user choose a right
    // explicitly instead of saving the first entry by accident.
    cbqx->setCurrentIndex(-1);

    // The five columns follow the order in which reload adds its cells. Rows must also keep the
    // order of m_rows: sorting this model would make a row number point at a different operator.
    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("用户代码"), QStringLiteral("用户姓名"), QStringLiteral("用户ID"),
                                        QStringLiteral("所属车队"), QStringLiteral("是否有修改和删除权限")});
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    spSkinButton1 = button(this, QStringLiteral("spSkinButton1"), QStringLiteral("新增"));
    spSkinButton2 = button(this, QStringLiteral("spSkinButton2"), QStringLiteral("修改"));
    spSkinButton3 = button(this, QStringLiteral("spSkinButton3"), QStringLiteral("删除"));
    spSkinButton4 = button(this, QStringLiteral("spSkinButton4"), QStringLiteral("取消"));
    spSkinButton5 = button(this, QStringLiteral("spSkinButton5"), QStringLiteral("保存"));
    spSkinButton6 = button(this, QStringLiteral("spSkinButton6"), QStringLiteral("密码修改"));
    spSkinButton7 = button(this, QStringLiteral("spSkinButton7"), QStringLiteral("返回"));
    spSkinButton8 = button(this, QStringLiteral("spSkinButton8"), QStringLiteral("修改所属车队"));
    spSkinButton9 = button(this, QStringLiteral("spSkinButton9"), QStringLiteral("修改权限"));

    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {spSkinButton1, spSkinButton2, spSkinButton3, spSkinButton4, spSkinButton5, spSkinButton6,
                           spSkinButton7})
        bar->addWidget(b);
    bar->addStretch();
    auto* fields = new QGridLayout;
    fields->addWidget(label(this, QStringLiteral("用户代号:")), 0, 0);
    fields->addWidget(DBEdit1, 0, 1);
    fields->addWidget(label(this, QStringLiteral("用户姓名:")), 0, 2);
    fields->addWidget(DBEdit2, 0, 3);
    fields->addWidget(label(this, QStringLiteral("用户ID")), 0, 4);
    fields->addWidget(DBEdit3, 0, 5);
    fields->addWidget(label(this, QStringLiteral("所属车队")), 1, 0);
    fields->addWidget(ComboBox1, 1, 1);
    fields->addWidget(label(this, QStringLiteral("(操作员只能管理据在车队相关信息)")), 1, 2, 1, 2);
    fields->addWidget(spSkinButton8, 1, 5);
    fields->addWidget(label(this, QStringLiteral("是否有修改和删除权限")), 2, 0);
    fields->addWidget(cbqx, 2, 1);
    fields->addWidget(spSkinButton9, 2, 5);
    auto* root = new QVBoxLayout(this);
    root->addLayout(bar);
    root->addLayout(fields);
    for (const char* note : {"注：用户ID号不能有重复！", "admin用户是系统默认用户,用户代号不能删除和修改，密码可以修改",
                             "输入用户ID后请直接回车或点上面的“保存”按钮！", "添加一个操作员请先点击“新增”按钮"})
        root->addWidget(label(this, QString::fromUtf8(note)));
    root->addWidget(DBGrid1, 1);

    // The right-click menu offers the same password change as the button; both call
    // changePassword.
    auto* pwd = new QAction(QStringLiteral("密码修改"), this);
    pwd->setObjectName(QStringLiteral("N1"));
    addAction(pwd);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // save passes database errors on, and Qt does not support exceptions leaving a slot, so the
    // handlers that reach the database are called through Guarded. Closing the window needs no
    // such wrapper.
    connect(spSkinButton1, &QPushButton::clicked, this, [this] { Guarded([&] { addNew(); }); });
    connect(spSkinButton2, &QPushButton::clicked, this, [this] { Guarded([&] { edit(); }); });
    connect(spSkinButton3, &QPushButton::clicked, this, [this] { Guarded([&] { removeCurrent(); }); });
    connect(spSkinButton4, &QPushButton::clicked, this, [this] { Guarded([&] { cancel(); }); });
    connect(spSkinButton5, &QPushButton::clicked, this, [this] { Guarded([&] { save(); }); });
    connect(spSkinButton6, &QPushButton::clicked, this, [this] { Guarded([&] { changePassword(); }); });
    connect(pwd, &QAction::triggered, this, [this] { Guarded([&] { changePassword(); }); });
    connect(spSkinButton7, &QPushButton::clicked, this, &QWidget::close);
    connect(spSkinButton8, &QPushButton::clicked, this, [this] { Guarded([&] { changeFleet(); }); });
    connect(spSkinButton9, &QPushButton::clicked, this, [this] { Guarded([&] { changeModifyRight(); }); });
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) { Guarded([&] { gridClicked(i.row()); }); });
    connect(DBEdit1, &QLineEdit::returnPressed, DBEdit2, qOverload<>(&QWidget::setFocus));
    connect(DBEdit2, &QLineEdit::returnPressed, DBEdit3, qOverload<>(&QWidget::setFocus));
    connect(DBEdit3, &QLineEdit::returnPressed, this, [this] { Guarded([&] { save(); }); });
    // textChanged also fires on setText, so showing the ADMIN row locks the code box just as
    // typing that code does.
    connect(DBEdit1, &QLineEdit::textChanged, this, [this] { updateCodeReadOnly(); });
}

void Tuserfm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A window can be shown many times, but data is loaded and the insert mode entered on the
    // first showing only. The flag is set before the loading starts, so a load that fails is not
    // repeated by the next showing.
    if (m_loaded) return;
    m_loaded = true;
    Guarded([&] {
        // A fleet list that could not be read is read again at the box's next use.
        FillChoicesOnUse(ComboBox1, [] { return Operators::fleets(); });
        // The grid is filled first; addNew then leaves the window ready for a new operator, with
        // empty text boxes.
        reload();
        addNew();
    });
}

// Refreshes m_rows and the model together, which keeps their row numbers equal. If reading the
// operators throws, neither has been touched yet and the old pair still matches.
void Tuserfm::reload() {
    m_rows = Operators::list();
    // Removes the rows but keeps the headers, which clear() would drop as well. It also leaves the
    // grid without a current row, so currentRow returns -1 until a row is chosen again.
    m_model->setRowCount(0);
    for (const Operators::Operator& o : m_rows) {
        QList<QStandardItem*> cells;
        for (const QString& v : {o.dm, o.loginuser, o.userid, o.grant1, o.qxsm}) cells << new QStandardItem(v);
        // The model takes ownership of the items.
        m_model->appendRow(cells);
    }
    FitColumnsToValues(DBGrid1);
}

// Returns -1 when nothing is current or the index lies beyond m_rows. Callers must test for that
// before indexing.
int Tuserfm::currentRow() const {
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() && i.row() < m_rows.size() ? i.row() : -1;
}

// Fills the three text boxes, or empties them for a row outside the list; -1 is the usual way to
// clear them. The fleet and right boxes are left to the callers.
void Tuserfm::showRow(int row) {
    const bool valid = row >= 0 && row < m_rows.size();
    DBEdit1->setText(valid ? m_rows[row].dm : QString());
    DBEdit2->setText(valid ? m_rows[row].loginuser : QString());
    DBEdit3->setText(valid ? m_rows[row].userid : QString());
}

void Tuserfm::setEditable(bool on) {
    DBEdit1->setReadOnly(!on);
    DBEdit2->setReadOnly(!on);
    // Must come last: it locks the code box again if the box holds the ADMIN code, undoing the
    // unlock above for that one case.
    updateCodeReadOnly();
}

// This can lock the box but does not unlock it; unlocking is up to the callers. Case and outer
// blanks are ignored, so " admin " counts as ADMIN.
void Tuserfm::updateCodeReadOnly() {
    if (DBEdit1->text().trimmed().toUpper() == QStringLiteral("ADMIN")) DBEdit1->setReadOnly(true);
}

// A click ends any pending insert or edit: the mode returns to Browse and the text boxes are
// overwritten with the clicked row.
void Tuserfm::gridClicked(int row) {
    if (row < 0 || row >= m_rows.size()) return;
    DBGrid1->selectRow(row);
    m_mode = Mode::Browse;
    const Operators::Operator& o = m_rows[row];
    m_lastClicked = o.dm.trimmed().toUpper();
    // A fleet that is not among the entries gives -1, which shows the box empty instead of leaving
    // the previous operator's fleet in it.
    ComboBox1->setCurrentIndex(ComboBox1->findText(o.grant1.trimmed()));
    showRow(row);
    // Sets the state both ways, so clicking another operator after ADMIN opens the code box again.
    DBEdit1->setReadOnly(m_lastClicked == QStringLiteral("ADMIN"));
}

void Tuserfm::addNew() {
    m_mode = Mode::Insert;
    m_editIid = 0;
    // The boxes are emptied before setEditable, which looks at the code: an ADMIN code still
    // standing there would lock the box for the new operator.
    showRow(-1);
    setEditable(true);
    DBEdit2->setFocus();
}

void Tuserfm::edit() {
    // Two tests are needed. After a click on ADMIN and then on the add button, the code box is
    // empty although ADMIN is still the current row; m_lastClicked catches that case.
    if (DBEdit1->text().trimmed().toUpper() == QStringLiteral("ADMIN") || m_lastClicked == QStringLiteral("ADMIN")) {
        Prompt::info(QStringLiteral("超级用户不能修改！"));
        DBEdit1->setReadOnly(true);
        return;
    }
    const int row = currentRow();
    if (row < 0) return;
    m_mode = Mode::Edit;
    // The iid is remembered here, so save updates this operator even if the current row has moved
    // since.
    m_editIid = m_rows[row].iid;
    // Loads the boxes from the current row again, because the arrow keys can move that row without
    // running gridClicked.
    showRow(row);
    setEditable(true);
    if (ComboBox1->currentIndex() < 0) ComboBox1->setCurrentIndex(ComboBox1->findText(m_rows[row].grant1.trimmed()));
    if (cbqx->currentIndex() < 0) cbqx->setCurrentIndex(cbqx->findText(m_rows[row].qxsm));
}

// The order is: administrator test, pending work, checks, password question, write. The password
// is asked only for a row that has passed the checks, so a refused entry costs the user no extra
// dialog.
void Tuserfm::save() {
    if (!IsAdministrator()) {
        Prompt::info(kNotAdmin);
        return;
    }
    if (m_mode == Mode::Browse) return;   // nothing pending
    Operators::Operator op;
    // An iid of 0 makes Operators::save insert a row; any other value makes it update that row.
    op.iid = m_mode == Mode::Edit ? m_editIid : 0;
    op.dm = DBEdit1->text();
    op.loginuser = DBEdit2->text();
    op.userid = DBEdit3->text();
    op.grant1 = ComboBox1->currentText();
    op.qxsm = cbqx->currentText();
    QString focus;
    const QString refusal = Operators::checkSave(op, &focus);
    if (!refusal.isEmpty()) {
        Prompt::info(refusal, QStringLiteral("提示"));
        // The names are those checkSave reports. An empty name, as for a missing fleet or a
        // duplicate ID, matches none of them and the focus stays where it is.
        if (focus == QStringLiteral("dm")) DBEdit1->setFocus();
        if (focus == QStringLiteral("loginuser")) DBEdit2->setFocus();
        if (focus == QStringLiteral("userid")) DBEdit3->setFocus();
        return;
    }
    TDialogfm dlg(this);
    dlg.Label2->setText(QStringLiteral("用户代号：") + op.dm);
    if (dlg.exec() != QDialog::Accepted) return;   // 取消: nothing is saved, the row stays pending
    try {
        Operators::save(op, dlg.Edit1->text());
    } catch (const DbError& e) {
        // checkSave does not look for a code already in use, so the table's unique key reports it
        // here. That case gets a plain message and drops the pending entry; other database errors
        // go on to the caller.
        if (!e.isUniqueViolation()) throw;
        Prompt::info(QStringLiteral("用户重复，请重新输入!"));
        cancel();
        return;
    }
    // The mode is reset before reload, so that if reading the list fails, another press of the
    // save button does not write the same operator again.
    m_mode = Mode::Browse;
    DBEdit1->setReadOnly(true);
    DBEdit2->setReadOnly(true);
    reload();
    showRow(-1);
    ComboBox1->setCurrentIndex(-1);
    cbqx->setCurrentIndex(-1);
}

// Refuses to delete the last operator, since nobody could log in afterwards. The administrator's
// own record is refused separately, after the question.
void Tuserfm::removeCurrent() {
    if (!IsAdministrator()) {
        Prompt::info(kNotAdmin);
        return;
    }
    // Counted in the database and not taken from m_rows, which may be older than deletions made at
    // another workstation.
    const int n = Operators::count();
    if (n == 1) {
        Prompt::info(QStringLiteral("系统至少要有一条用户登录记录!"), QStringLiteral("提示"));
        return;
    }
    if (n == 0) {
        Prompt::info(QStringLiteral("没有数据记录可删除了!"), QStringLiteral("提示"));
        return;
    }
    const int row = currentRow();
    if (row < 0) return;
    if (!Prompt::ask(QStringLiteral("您确定要删除该记录吗？!"), QStringLiteral("提示"))) return;
    // Trimmed and lowered before the comparison, so a code stored in capitals or with blanks
    // around it is still recognised.
    if (m_rows[row].dm.trimmed().toLower() == kAdminCode) {
        Prompt::info(QStringLiteral("超级用户，不能删除!"));
        return;
    }
    // Passes the row as loaded and not the text boxes, because the rights rows are deleted by the
    // stored code.
    Operators::remove(m_rows[row]);
    m_mode = Mode::Browse;
    reload();
    showRow(-1);
}

// Drops the pending insert or edit and shows the current row's stored values again, or empty boxes
// when no row is current.
void Tuserfm::cancel() {
    m_mode = Mode::Browse;
    m_editIid = 0;
    showRow(currentRow());
    ComboBox1->setCurrentIndex(-1);
    // A box that shows a stored value is locked, and an empty one stays open.
    DBEdit1->setReadOnly(!DBEdit1->text().isEmpty());
    DBEdit2->setReadOnly(!DBEdit2->text().isEmpty());
    updateCodeReadOnly();
}

// Acts on the code shown in the text box and does not ask for administrator rights: knowing the
// old password is what permits the change. A code that belongs to no operator gives the same
// message as a wrong old password.
void Tuserfm::changePassword() {
    const QString code = DBEdit1->text();
    Tmmlr1_fm dlg(this);
    if (dlg.exec() != QDialog::Accepted) return;
    // Edit3 need not be read, because confirm lets the dialog close as accepted only when it
    // equals Edit2.
    if (Operators::changePassword(code, dlg.Edit1->text(), dlg.Edit2->text()))
        Prompt::info(QStringLiteral("密码成功更改！"));
    else
        Prompt::info(QStringLiteral("原密码输入不对！"));
}

// Writes at once and independently of m_mode; the save button plays no part in it.
void Tuserfm::changeFleet() {
    if (!IsAdministrator()) {
        Prompt::info(kNotAdmin);
        return;
    }
    const int row = currentRow();
    if (row < 0) return;
    TFormxgcd dlg(this);
    dlg.ComboBox1->addItems(Operators::fleets());
    // A fleet that is no longer in the list leaves the box empty. Confirming without a choice then
    // changes nothing, because of the test for an empty text below.
    dlg.ComboBox1->setCurrentIndex(dlg.ComboBox1->findText(m_rows[row].grant1.trimmed()));
    if (dlg.exec() != QDialog::Accepted || dlg.ComboBox1->currentText().isEmpty()) return;
    Operators::setFleet(m_rows[row].dm, dlg.ComboBox1->currentText());
    // The reload clears the current row, so a further change needs the operator to be selected
    // again.
    reload();
}

// Works like changeFleet, with its own dialog, and writes only the modify right.
void Tuserfm::changeModifyRight() {
    if (!IsAdministrator()) {
        Prompt::info(kNotAdmin);
        return;
    }
    const int row = currentRow();
    if (row < 0) return;
    TFormxgqx dlg(this);
    dlg.Edit1->setText(m_rows[row].loginuser);
    dlg.cbqx->setCurrentIndex(dlg.cbqx->findText(m_rows[row].qxsm));
    if (dlg.exec() != QDialog::Accepted || dlg.cbqx->currentText().isEmpty()) return;
    // The operator is named by the code as loaded, so text typed into the code box but not saved
    // has no influence here.
    Operators::setModifyRight(m_rows[row].dm, dlg.cbqx->currentText());
    reload();
}
