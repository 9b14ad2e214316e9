/*
 * Shows the function groups, their sub-functions and the rights of a chosen operator, and grants
 * or revokes rights between them. Each list widget mirrors a member list in the same order, so a
 * widget row is used directly as an index. The list that last had the focus is kept in m_active,
 * which decides both the enabled buttons and what a grant applies to. After a change the rights
 * are read again from the database rather than patched on screen.
 */
#include "system/rights_window.h"

#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "core/ui/widgetkit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const QString kNoOperator = QStringLiteral("代号不能为空！");
const QString kAdminLocked = QStringLiteral("超级用户不能修改!");

QListWidget* list(QWidget* owner, const QString& name) {
    auto* l = new QListWidget(owner);
    l->setObjectName(name);
    return l;
}

QPushButton* button(QWidget* owner, const QString& name, const QString& caption) {
    return NamedButton(owner, name, caption);
}

// Spaces around the code are ignored, but only the all-lower and all-upper spellings match.
bool isAdminCode(const QString& code) {
    const QString c = code.trimmed();
    return c == QStringLiteral("admin") || c == QStringLiteral("ADMIN");
}

}  // namespace

Tyhsqglfm::Tyhsqglfm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Tyhsqglfm"));
    setWindowTitle(QStringLiteral("用户授权管理"));

    Look1 = list(this, QStringLiteral("Look1"));
    look3 = list(this, QStringLiteral("look3"));
    Look2 = list(this, QStringLiteral("Look2"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    SB1 = button(this, QStringLiteral("SB1"), QStringLiteral("&S  授 权 "));
    sb2 = button(this, QStringLiteral("sb2"), QStringLiteral("&A 全部授权"));
    SB3 = button(this, QStringLiteral("SB3"), QStringLiteral(" 撤 消   &Q"));
    SB4 = button(this, QStringLiteral("SB4"), QStringLiteral("全部撤消 &N"));
    // Disabled until activate() finds that the focused list and the chosen operator allow the
    // action.
    for (QPushButton* b : {SB1, sb2, SB3, SB4}) b->setEnabled(false);
    BitBtn1 = button(this, QStringLiteral("BitBtn1"), QStringLiteral("关闭[&C]"));
    Label1 = new QLabel(QStringLiteral("主要功能"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("相关子功能"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("当前使用功能"), this);
    Label3->setObjectName(QStringLiteral("Label3"));

    auto* middle = new QVBoxLayout;
    middle->addWidget(new QLabel(QStringLiteral("代号"), this));
    middle->addWidget(ComboBox1);
    middle->addWidget(new QLabel(QStringLiteral("姓名"), this));
    middle->addWidget(Edit1);
    for (QPushButton* b : {SB1, sb2, SB3, SB4}) middle->addWidget(b);
    middle->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(Label3, 0, 3);
    grid->addWidget(Look1, 1, 0);
    grid->addWidget(look3, 1, 1);
    grid->addLayout(middle, 1, 2);
    grid->addWidget(Look2, 1, 3);
    auto* title = new QLabel(QStringLiteral("用户授权管理"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    auto* root = new QVBoxLayout(this);
    root->addWidget(title, 0, Qt::AlignHCenter);
    root->addLayout(grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("注：权限设置好后，请重新登录系统！"), this));
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    root->addLayout(bottom);

    // The filter lets the window learn which list takes the focus without subclassing the lists.
    for (QListWidget* l : {Look1, look3, Look2}) l->installEventFilter(this);
    // This also fires when code sets the row, which is how the first fill of the groups brings up
    // their sub-functions.
    connect(Look1, &QListWidget::currentRowChanged, this, [this] { Guarded([&] { loadSubFunctions(); }); });
    connect(Look1, &QListWidget::itemDoubleClicked, this, [this] { Guarded([&] { groupDoubleClicked(); }); });
    connect(look3, &QListWidget::itemDoubleClicked, this, [this] { Guarded([&] { subFunctionDoubleClicked(); }); });
    connect(Look2, &QListWidget::itemDoubleClicked, this, [this] { Guarded([&] { revoke(); }); });
    // activated comes from a user's choice only, so the setCurrentIndex() in chooseOperator() does
    // not call it again.
    connect(ComboBox1, &QComboBox::activated, this, [this] { Guarded([&] { chooseOperator(ComboBox1->currentText()); }); });
    connect(SB1, &QPushButton::clicked, this, [this] { Guarded([&] { grant(); }); });
    connect(sb2, &QPushButton::clicked, this, [this] { Guarded([&] { grantAll(); }); });
    connect(SB3, &QPushButton::clicked, this, [this] { Guarded([&] { revoke(); }); });
    connect(SB4, &QPushButton::clicked, this, [this] { Guarded([&] { revokeAll(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);

    // Hints of this window are drawn in its own colour while it exists.
    QPalette tip = QToolTip::palette();
    // The tooltip palette is shared by the whole application, so the destructor has to set the
    // colour back.
    tip.setColor(QPalette::ToolTipBase, QColor(221, 26, 99));
    QToolTip::setPalette(tip);
}

Tyhsqglfm::~Tyhsqglfm() {
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipBase, Qt::white);
    QToolTip::setPalette(tip);
}

void Tyhsqglfm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A window can be shown many times, but the fills and the initial focus are set up once.
    if (m_loaded) return;
    m_loaded = true;
    Guarded([&] {
        // A list that could not be read is read again at its next use.
        FillChoicesOnUse(ComboBox1, [] {
            Query q;
            q.sql(QStringLiteral("select loginuser,dm from userk order by iid")).open();
            QStringList codes;
            for (q.first(); !q.eof(); q.next()) codes << q.str(QStringLiteral("dm"));
            return codes;
        });
        ComboBox1->setFocus();
        FillOnUse(Look1, [this] {
            // m_groups must be filled before the row is set, because setCurrentRow(0) runs
            // loadSubFunctions(), which indexes it.
            m_groups = Rights::groups();
            Look1->clear();
            for (const Rights::Function& g : m_groups) Look1->addItem(g.caption);
            if (!m_groups.isEmpty()) Look1->setCurrentRow(0);
        });
    });
}

bool Tyhsqglfm::eventFilter(QObject* obj, QEvent* ev) {
    // Focus moving to a button or to the operator box is not recorded. A click on 授权 therefore
    // still applies to the list the user was in before.
    if (ev->type() == QEvent::FocusIn) {
        if (obj == Look1) activate(Focus::Groups);
        if (obj == look3) activate(Focus::SubFunctions);
        if (obj == Look2) activate(Focus::Rights);
    }
    return QWidget::eventFilter(obj, ev);
}

void Tyhsqglfm::activate(Focus which) {
    m_active = which;
    // Granting needs an operator and, from the group list, rights that have been loaded once.
    // Revoking looks only at the focus and at whether groups exist; the operator is checked on the
    // click by mayRevoke(). With an operator chosen and the focus in Look1, SB1 and sb2 are on
    // while SB3 and SB4 are off.
    const bool grantOn = (which == Focus::Groups && m_rightsOpen && operatorChosen()) ||
                         (which == Focus::SubFunctions && operatorChosen());
    const bool revokeOn = which == Focus::Rights && !m_groups.isEmpty();
    SB1->setEnabled(grantOn);
    sb2->setEnabled(grantOn);
    SB3->setEnabled(revokeOn);
    SB4->setEnabled(revokeOn);
    const QLabel* red = which == Focus::Groups ? Label1 : which == Focus::SubFunctions ? Label2 : which == Focus::Rights ? Label3 : nullptr;
    for (QLabel* l : {Label1, Label2, Label3})
        l->setStyleSheet(l == red ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
}

bool Tyhsqglfm::operatorChosen() const { return !ComboBox1->currentText().isEmpty(); }
QString Tyhsqglfm::chosenCode() const { return ComboBox1->currentText(); }

void Tyhsqglfm::chooseOperator(const QString& code) {
    // This comes first because loadRights() takes the code from the box. A code that is not in the
    // box gives index -1, which leaves no operator chosen.
    ComboBox1->setCurrentIndex(ComboBox1->findText(code));
    loadRights();
    Query q;
    q.sql(QStringLiteral("select * from userk where dm= :dm")).bind(QStringLiteral("dm"), code).open();
    Edit1->setText(q.isEmpty() ? QString() : q.str(QStringLiteral("loginuser")));
    // The focus has not moved, but the operator and m_rightsOpen may have changed, so the buttons
    // are worked out again.
    activate(m_active);
}

void Tyhsqglfm::loadSubFunctions() {
    const int row = Look1->currentRow();
    // Row -1, as after clearing the groups, gives an empty list instead of a bad index.
    m_subs = row >= 0 && row < m_groups.size() ? Rights::subFunctions(m_groups[row].name) : QList<Rights::Function>{};
    look3->clear();
    for (const Rights::Function& s : m_subs) look3->addItem(s.caption);
    if (!m_subs.isEmpty()) look3->setCurrentRow(0);
}

void Tyhsqglfm::loadRights() {
    // The row is saved before clear() loses it, then clamped to the new size. After revoking the
    // last of five rights, row 4 becomes row 3; with no earlier row, -1 becomes 0.
    const int keep = Look2->currentRow();
    // The rights are read before the widget is cleared, so a read that throws leaves the old list
    // standing.
    m_rights = Rights::rightsOf(chosenCode());
    m_rightsOpen = true;
    Look2->clear();
    for (const Rights::Function& r : m_rights) Look2->addItem(r.caption);
    if (!m_rights.isEmpty()) Look2->setCurrentRow(qBound(0, keep, int(m_rights.size()) - 1));
}

// 授权 of the list with the red heading; false when nothing could be granted.
bool Tyhsqglfm::grantSelected(bool quiet) {
    const int g = Look1->currentRow();
    // The state of SB1 stands for the conditions worked out in activate(), so that must have run
    // for the current list. A group row is needed for a sub-function too, because its grant also
    // takes the group.
    if (g < 0 || g >= m_groups.size() || !SB1->isEnabled()) return false;
    if (m_active == Focus::Groups) {
        Rights::grantGroup(chosenCode(), m_groups[g]);
    } else if (m_active == Focus::SubFunctions) {
        const int s = look3->currentRow();
        if (s >= 0 && s < m_subs.size()) {
            try {
                Rights::grantSubFunction(chosenCode(), m_groups[g], m_subs[s]);
            } catch (const DbError&) {
                // With quiet set, a database error from a sub-function grant is dropped and the
                // rights are still reloaded. An error from grantGroup() is passed on either way.
                if (!quiet) throw;
            }
        }
    } else {
        return true;
    }
    loadRights();
    return true;
}

void Tyhsqglfm::grant() {
    if (!operatorChosen()) {
        Prompt::info(kNoOperator);
        return;
    }
    grantSelected(true);
}

void Tyhsqglfm::groupDoubleClicked() { grantFromList(Focus::Groups); }

void Tyhsqglfm::subFunctionDoubleClicked() { grantFromList(Focus::SubFunctions); }

void Tyhsqglfm::grantFromList(Focus list) {
    // Makes the double-clicked list the active one first, since grantSelected() depends on
    // m_active and on the button state set here.
    activate(list);
    if (!operatorChosen()) {
        Prompt::info(kNoOperator);
        return;
    }
    if (!grantSelected(true)) Prompt::error(QStringLiteral("没有选择权限等级，操作无效!"), QStringLiteral("提示"));
}

// Guards both ways of revoking. The administrator's rights cannot be taken away through this
// window, while the grant methods make no such check.
bool Tyhsqglfm::mayRevoke() {
    if (!operatorChosen()) {
        Prompt::info(kNoOperator);
        return false;
    }
    if (isAdminCode(chosenCode())) {
        Prompt::info(kAdminLocked);
        return false;
    }
    return true;
}

void Tyhsqglfm::revoke() {
    if (!mayRevoke()) return;
    const int r = Look2->currentRow();
    if (!m_rightsOpen || r < 0 || r >= m_rights.size()) return;
    // Removes one right by its own iid. The double click on Look2 ends here as well.
    Rights::revoke(m_rights[r].iid);
    loadRights();
}

void Tyhsqglfm::revokeAll() {
    if (!mayRevoke()) return;
    Rights::revokeAll(chosenCode());
    // Reached only when revokeAll() did not throw, so the message is not shown after a failed
    // delete.
    Prompt::info(QStringLiteral("用户权限删除成功！"));
    loadRights();
}

void Tyhsqglfm::grantAll() {
    if (!operatorChosen()) {
        Prompt::info(kNoOperator);
        return;
    }
    // Works for the operator as a whole: neither the selected rows nor m_active matter here.
    Rights::grantAll(chosenCode());
    loadRights();
}
