/*
 * Signs an operator in before the main program runs, in two stages: the main database is opened
 * with the server name entered, then the operator code and password are checked against it. Both
 * buttons and the Enter key lead to login() or quit(), and the ways out they take pass through
 * finish(), which records the outcome the owner reads from loginSucceeded(). Settings() supplies
 * the texts shown at each opening and takes back what was entered. A mistake in the entries keeps
 * the dialog open for another try, while a database that does not open ends it at once.
 */
#include "core/ui/login_window.h"
#include "core/ui/keyboard.h"

#include "core/ui/guard.h"
#include "core/login.h"
#include "core/ui/prompt.h"
#include "core/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

Tloginfm::Tloginfm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("loginfm"));
    LetEscClose(this);
    setWindowTitle(QStringLiteral("用户登录"));
    // Fixed for the life of the dialog: it decides whether the server box is filled, editable and
    // saved, and whether the hints on starting the database show.
    m_embedded = !Settings().usesPostgres();

    auto* grid = new QGridLayout;
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(7);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(QStringLiteral("服务器名称/IP："), this), 0, 0);
    grid->addWidget(Edit3, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("用户代码："), this), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("口    令:"), this), 2, 0);
    grid->addWidget(Edit2, 2, 1);
    if (m_embedded) {
        // The embedded database lives beside the program: there is no server to reach.
        Edit3->setReadOnly(true);
        Edit3->setPlaceholderText(QStringLiteral("使用本机数据库，无需服务器"));
        Edit3->setToolTip(QStringLiteral("单机版使用程序目录下的本机数据库，无需填写服务器名称。"));
    }

    spSkinButton3 = new QPushButton(QStringLiteral("登录"), this);
    spSkinButton3->setObjectName(QStringLiteral("spSkinButton3"));
    // Inside a QDialog a push button is auto-default and would react to Enter; switched off here,
    // so that Enter in the two entry boxes is left to eventFilter().
    spSkinButton3->setAutoDefault(false);
    spSkinButton1 = new QPushButton(QStringLiteral("退出"), this);
    spSkinButton1->setObjectName(QStringLiteral("spSkinButton1"));
    spSkinButton1->setAutoDefault(false);
    BitBtn1 = new QPushButton(QStringLiteral("登陆"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn1->hide();
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    BitBtn2->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(spSkinButton3);
    buttons->addWidget(spSkinButton1);

    Label5 = new QLabel(QStringLiteral("提示：所属车队为“管理所有车队”的操作员可以管理所有数据！"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label6 = new QLabel(QStringLiteral("先开启数据库程序,电脑桌面上有一个开启数据加的图标"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label7 = new QLabel(QStringLiteral("双击它就可以开启数据库！"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    // Set before the size is fixed below, because a hidden label takes no room in the layout's
    // size hint.
    Label6->setVisible(!m_embedded);
    Label7->setVisible(!m_embedded);

    auto* root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addLayout(buttons);
    root->addWidget(Label5);
    root->addWidget(Label6);
    root->addWidget(Label7);
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));

    // Puts the cursor in the operator code once, half a second after construction, when the event
    // loop runs.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Edit1->setFocus(); });
    Timer1->start();

    connect(BitBtn1, &QPushButton::clicked, this, [this] { login(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { quit(); });
    // The visible buttons only click the hidden ones, which hold the actions; click() works on a
    // hidden button as long as it is enabled.
    connect(spSkinButton3, &QPushButton::clicked, BitBtn1, &QPushButton::click);
    connect(spSkinButton1, &QPushButton::clicked, BitBtn2, &QPushButton::click);
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
}

// Runs at every showing, so texts typed earlier are replaced by the saved ones; the password box
// is left as it is.
void Tloginfm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_embedded) Edit3->setText(Settings().str_server);
    Edit1->setText(Settings().strjczy);
    Edit1->setFocus();
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

bool Tloginfm::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (obj == Edit1 && !Edit1->text().isEmpty()) Edit2->setFocus();
            if (obj == Edit2 && !Edit1->text().isEmpty() && !Edit2->text().isEmpty()) login();
            // Enter is swallowed even when a box is empty and nothing happens, so it never reaches
            // the dialog's own key handling.
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

// The flag is set before done(), so it is already right when the caller of a modal dialog resumes.
void Tloginfm::finish(bool succeeded) {
    m_succeeded = succeeded;
    done(succeeded ? QDialog::Accepted : QDialog::Rejected);
}

void Tloginfm::login() {
    Guarded([&] {
        TGlobal& s = Settings();
        // The database password could not be opened (key file lost): ask for it; it is
        // kept (and sealed anew) only when the connection opens with it.
        const bool asked = s.usesPostgres() && s.secretLost(QStringLiteral("str_pass"));
        if (asked)
            s.str_pass = Prompt::password(
                QStringLiteral("密钥文件丢失，请重新输入数据库密码（登录名 %1）：").arg(s.strdblogin),
                QStringLiteral("数据库密码"));
        QString error;
        // The connection comes before the checks of the entries, so a failure here closes the
        // dialog even when code and password are empty.
        if (!Login::openMainDatabase(Edit3->text(), &error)) {
            if (asked) s.str_pass.clear();
            Prompt::error(QStringLiteral("SQL数据库连接不对！\n") + error);
            finish(false);
            return;
        }
        // The password typed anew works: what the lost key sealed is given up, so the
        // warning does not come back at every start.
        if (asked) s.giveUpUnopenedSecrets();
        // Reached only after the database opened, so a server name that failed is not saved by
        // this step.
        if (!m_embedded) {
            s.str_server = Edit3->text();
            s.Save();
        }
        if (Edit2->text().isEmpty() || Edit1->text().isEmpty()) {
            Prompt::info(QStringLiteral("请输和用户名和密码"));
            Edit1->setFocus();
            return;
        }
        bool numeric = false;
        // Only the flag matters: "0123" passes and is handed on as typed, "12a" is refused, and so
        // is 2147483648, which exceeds an int. Neither refusal counts as a failed attempt.
        Edit2->text().toInt(&numeric);
        if (!numeric) {
            Prompt::info(QStringLiteral("密码必须为数字值！"), QStringLiteral("提示"));
            Edit2->setFocus();
            return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bool ok = false;
        // The check has its own guard so that the cursor is restored and the code saved below even
        // when it fails; ran then tells a completed check from a broken one.
        const bool ran = Guarded([&] {
            switch (Login::checkOperator(Edit1->text(), Edit2->text())) {
            case Login::Check::UnknownOperator:
                Prompt::info(QStringLiteral("用户或密码输入不对！"));
                ++m_failures;
                break;
            case Login::Check::WrongPassword:
                Prompt::info(QStringLiteral("口令错误!,请核对后重新输入！"));
                ++m_failures;
                break;
            case Login::Check::Ok:
                // The session starts first because the menu rights depend on its operator; ok is
                // set last, so an error in either step does not count as a login.
                Login::startSession(Edit1->text());
                if (applyMenuRights) applyMenuRights();
                ok = true;
                break;
            }
        });
        QApplication::restoreOverrideCursor();
        // The code is kept after a refused attempt too, and the next showing fills it in again.
        s.strgbid = Edit1->text().trimmed();
        s.strjczy = Edit1->text();
        s.Save();
        if (ok) {
            if (showLoginStatus) showLoginStatus();
            finish(true);
        } else if (ran && m_failures > 2) {
            // Unknown codes and wrong passwords share one counter: after failures 1 and 2 the
            // dialog stays, at 3 it ends. A check that broke off does not end it.
            finish(false);
        }
    });
}

void Tloginfm::quit() { finish(false); }

// The result is Accepted only after finish(true), so a close that follows a successful login
// leaves the success standing.
void Tloginfm::closeEvent(QCloseEvent* e) {
    // Any other close (Alt+F4) ends the login without success; the program then ends.
    if (result() != QDialog::Accepted) m_succeeded = false;
    QDialog::closeEvent(e);
}
