/*
 * Provides two administration windows, one that backs up or restores the database file and one
 * that empties the system's tables. In the first, the radio buttons decide which path field is
 * open, and both copies go through runCopy, which shows a wait box, then one message, and closes
 * the window on success. Neither copy runs unless the main database is embedded. The second window
 * asks for confirmation and then moves its progress bar from the callback of Initialisation::Run.
 */
#include "system/maintenance_windows.h"

#include "core/backup.h"
#include "core/db/database.h"
#include "core/ui/guard.h"
#include "core/ui/prompt.h"
#include "core/ui/waitbox.h"
#include "core/ui/widgetkit.h"
#include "system/initialisation.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("提示");
const QString kNetworkNote =
    QStringLiteral("网络版的数据库保存在数据库服务器上，请在服务器上备份和恢复；本机不复制任何文件。");

// The wait box around a long step (none in tests that run without the main window).
class WaitNote {
public:
    explicit WaitNote(const QString& text) : m_box(WaitBox()) {
        if (!m_box) return;
        m_box->Label1->setText(text);
        m_box->setActive(true);
        m_box->show();
        // Draws the box at once. The copy that follows blocks the event loop, so an ordinary
        // update would come too late to be seen.
        m_box->repaint();
    }
    // Also runs when the copy throws, so the box cannot stay open after a failure.
    ~WaitNote() {
        if (!m_box) return;
        m_box->setActive(false);
        m_box->close();
    }

private:
    // Borrowed, not owned, and possibly null, so both constructor and destructor test it first.
    Ttsfm* m_box;
};

QLabel* Picture(QWidget* parent, QStyle::StandardPixmap icon) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QApplication::style()->standardIcon(icon).pixmap(48, 48));
    return picture;
}

}  // namespace

TFormxtbf::TFormxtbf(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFormxtbf"));
    setWindowTitle(QStringLiteral("数据备份与恢复"));

    RadioButton1 = new QRadioButton(QStringLiteral("备份到系统默认路径"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("备份到指定路径"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    rb3 = new QRadioButton(QStringLiteral("数据恢复时需选择的源数据路径(备份时的路径)"), this);
    rb3->setObjectName(QStringLiteral("rb3"));
    Edit1 = NamedEdit(this, QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(320);
    InstallLettersDigitsFilter(Edit1);
    BitBtn4 = NamedButton(this, QStringLiteral("BitBtn4"), QStringLiteral("..."));
    SetUpPickerButton(BitBtn4);
    Edit2 = NamedEdit(this, QStringLiteral("Edit2"));
    // Lets eventFilter see when Edit2 gains or loses the focus.
    Edit2->installEventFilter(this);
    BitBtn5 = NamedButton(this, QStringLiteral("BitBtn5"), QStringLiteral("..."));
    SetUpPickerButton(BitBtn5);
    BitBtn5->setFocusPolicy(Qt::NoFocus);   // a click keeps the focus in Edit2
    BitBtn5->hide();
    spb1 = NamedButton(this, QStringLiteral("spb1"), QStringLiteral("备份"));
    spb2 = NamedButton(this, QStringLiteral("spb2"), QStringLiteral("恢复"));
    spb3 = NamedButton(this, QStringLiteral("spb3"), QStringLiteral("返回"));
    lbNetwork = new QLabel(kNetworkNote, this);
    lbNetwork->setObjectName(QStringLiteral("lbNetwork"));
    lbNetwork->setWordWrap(true);
    lbNetwork->setStyleSheet(QStringLiteral("color: red"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Picture(this, QStyle::SP_DriveHDIcon), 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("路径:"), this), 0, 1);
    grid->addWidget(RadioButton1, 1, 1, 1, 3);
    grid->addWidget(RadioButton2, 2, 1, 1, 3);
    grid->addWidget(Edit1, 3, 1, 1, 2);
    grid->addWidget(BitBtn4, 3, 3);
    grid->addWidget(rb3, 4, 1, 1, 3);
    grid->addWidget(Edit2, 5, 1, 1, 2);
    grid->addWidget(BitBtn5, 5, 3);
    grid->addWidget(lbNetwork, 6, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(spb1);
    buttons->addWidget(spb2);
    buttons->addWidget(spb3);
    grid->addLayout(buttons, 7, 0, 1, 4);

    // The toggled signals are connected further down, so this change reaches no slot yet and
    // followRadio has to be called by hand to set the first state.
    RadioButton1->setChecked(true);
    followRadio();
    // Only the administrator restores.
    const bool admin = Backup::mayRestore();
    spb2->setVisible(admin);
    rb3->setVisible(admin);
    Edit2->setVisible(admin);
    lbNetwork->setVisible(!Backup::mainIsEmbedded());

    // toggled fires for the button going off as well as for the one coming on. Reacting to the
    // second alone runs followRadio once per change.
    for (QRadioButton* r : {RadioButton1, RadioButton2, rb3})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) followRadio();
        });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { Guarded([&] { chooseFolder(); }); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { Guarded([&] { chooseFile(); }); });
    connect(spb1, &QPushButton::clicked, this, [this] { Guarded([&] { backup(); }); });
    connect(spb2, &QPushButton::clicked, this, [this] { Guarded([&] { restore(); }); });
    connect(spb3, &QPushButton::clicked, this, &QWidget::close);
}

// Opens the path field that belongs to the chosen radio button. Only the first choice overwrites
// Edit1, so a folder entered under the second is replaced by the default one on going back.
void TFormxtbf::followRadio() {
    if (RadioButton1->isChecked()) {
        Edit1->setText(Backup::defaultFolder());
        Edit1->setEnabled(false);
        Edit2->setEnabled(false);
        BitBtn4->setEnabled(false);
    } else if (RadioButton2->isChecked()) {
        Edit1->setEnabled(true);
        BitBtn4->setEnabled(true);
        Edit2->setEnabled(false);
        Edit1->setFocus();
    } else {
        // Must come before setFocus, since a disabled field cannot take the focus. Gaining it also
        // brings up BitBtn5 through eventFilter.
        Edit2->setEnabled(true);
        Edit1->setEnabled(false);
        Edit2->setFocus();
    }
}

// Shows BitBtn5 only while Edit2 has the focus. The event is passed on rather than swallowed, so
// the field still handles its own focus change. If BitBtn5 could take the focus, pressing it would
// hide it before the click was complete.
bool TFormxtbf::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Edit2 && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        BitBtn5->setVisible(e->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, e);
}

void TFormxtbf::chooseFolder() {
    const QString chosen = Prompt::existingDirectory(this, QStringLiteral("确定路径"), Edit1->text());
    // A cancelled dialog gives an empty text, and Edit1 then keeps its path.
    if (chosen.trimmed().isEmpty()) return;
    const QFileInfo folder(chosen);
    // Refusing the folder at the moment of choice spares the user a backup that fails only once it
    // is running.
    if (!folder.isDir() || !folder.isWritable()) {
        Prompt::warning(QStringLiteral("文件夹%1不能写入，请另选一个文件夹！").arg(QDir::toNativeSeparators(chosen)),
                        kTitle);
        return;
    }
    Edit1->setText(QDir::toNativeSeparators(chosen));
}

void TFormxtbf::chooseFile() {
    const QString chosen =
        Prompt::openFileName(this, QStringLiteral("选择要恢复的备份文件"), Backup::defaultFolder(),
                             QStringLiteral("数据库文件 (*.db);;db文件 (*.db)"));
    if (!chosen.isEmpty()) Edit2->setText(QDir::toNativeSeparators(chosen));
}

// True means the caller must stop; the user has already been told why.
bool TFormxtbf::refuseOnNetwork() {
    if (Backup::mainIsEmbedded()) return false;
    Prompt::info(kNetworkNote, kTitle);
    return true;
}

void TFormxtbf::backup() {
    if (refuseOnNetwork()) return;
    // With the restore source selected no backup target is chosen, so the backup does not fall
    // back on whatever path Edit1 still shows.
    if (rb3->isChecked()) {
        Prompt::info(QStringLiteral("请您先选择备份路径！"), kTitle);
        return;
    }
    runCopy(QStringLiteral("系统正在进行数据备份,请稍候..."), [this] { return Backup::backupTo(Edit1->text()); },
            QStringLiteral("数据备份完毕"));
}

// The copy function answers with an empty text on success or with the reason for refusing, which
// is shown in place of doneText. An exception passes through to the caller: the wait box closes,
// no message appears here and the window stays open.
void TFormxtbf::runCopy(const QString& waitText, const std::function<QString()>& copy, const QString& doneText) {
    QString refusal;
    {
        // The inner block ends the wait box before the message comes up, so the two are not on
        // screen together.
        WaitNote wait(waitText);
        refusal = copy();
    }
    Prompt::info(refusal.isEmpty() ? doneText : refusal, kTitle);
    if (refusal.isEmpty()) close();
}

void TFormxtbf::restore() {
    // Asked again although the button is hidden from other users, so the right does not depend on
    // what the window shows.
    if (!Backup::mayRestore()) {
        Prompt::info(QStringLiteral("您没有此权限！"), kTitle);
        return;
    }
    if (refuseOnNetwork()) return;
    // Unlike a backup, a restore needs rb3 selected and a file named; both are settled before the
    // user is asked to confirm the overwrite.
    if (!rb3->isChecked() || Edit2->text().trimmed().isEmpty()) {
        Prompt::info(QStringLiteral("请您先选择需恢复的源数据路径！"), kTitle);
        return;
    }
    if (!Prompt::ask(QStringLiteral("您确定要恢复数据吗?数据如果被恢复,则原有的数据将被覆盖,且不可重新恢复!"), kTitle))
        return;
    runCopy(QStringLiteral("系统正在进行数据恢复,请稍候..."), [this] { return Backup::restoreFrom(Edit2->text()); },
            QStringLiteral("数据已经恢复!"));
}

TFormcsh::TFormcsh(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFormcsh"));
    setWindowTitle(QStringLiteral("系统初始化"));

    auto* note = new QLabel(QStringLiteral("注意："), this);
    note->setObjectName(QStringLiteral("Label1"));
    note->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    auto* line1 = new QLabel(QStringLiteral("系统如果被初始化，则原有的"), this);
    line1->setObjectName(QStringLiteral("Label2"));
    auto* line2 = new QLabel(QStringLiteral("数据将被清空，且不可恢复！"), this);
    line2->setObjectName(QStringLiteral("Label3"));
    pg1 = new QProgressBar(this);
    pg1->setObjectName(QStringLiteral("pg1"));
    // Matches the positions that Initialisation::Groups reports, the last of which is 100.
    pg1->setRange(0, 100);
    pg1->setValue(0);
    BitBtn1 = NamedButton(this, QStringLiteral("BitBtn1"), QStringLiteral("初始化"));
    BitBtn2 = NamedButton(this, QStringLiteral("BitBtn2"), QStringLiteral("返回"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Picture(this, QStyle::SP_MessageBoxWarning), 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(note, 0, 1);
    grid->addWidget(line1, 1, 1);
    grid->addWidget(line2, 2, 1);
    grid->addWidget(pg1, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([&] { initialise(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
}

// Asks once, then runs the whole deletion inside this call. The callback moves the bar after each
// group, for example to 10 after the first and 30 after the second.
void TFormcsh::initialise() {
    if (!Prompt::ask(QStringLiteral("您确定要初始化吗？"), kTitle)) return;
    pg1->setRange(0, 100);
    try {
        Initialisation::Run([this](int position) { ShowProgress(pg1, position, 100); });
    } catch (const DbError&) {
        pg1->setValue(0);   // nothing was emptied
        // Caught only to reset the bar; rethrowing lets the Guarded call around the button handle
        // the error and skips the success message.
        throw;
    }
    Prompt::info(QStringLiteral("系统初始化完毕!"), QStringLiteral("系统提示"));
    // Comes after the message, so the bar still shows its end position while the user reads it and
    // is ready for another run.
    pg1->setValue(0);
}
