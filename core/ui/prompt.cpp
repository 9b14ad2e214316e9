/*
 * Shows the program's messages, questions and file dialogs, and opens paths on the desktop, with a
 * scripted mode that replaces the modal parts. Each message or question is first recorded; then it
 * is either shown or, in scripted mode, answered from a queue. File dialogs share one helper that
 * works out the start path, runs the dialog or takes a queued file, and remembers the folder
 * chosen. All this state is global to the process, so a test that needs a fresh start calls reset.
 */
#include "core/ui/prompt.h"
#include "core/ui/filedialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <functional>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QUrl>

namespace {
bool g_scripted = false;
// The queues are used first in, first out, one entry per dialog of their kind; entries not used
// wait for later calls.
QList<bool> g_answers;
QStringList g_files;
QList<int> g_filters;
QStringList g_texts;
// Recorded outside scripted mode too, and grows until reset.
QList<Prompt::Shown> g_shown;
QStringList g_opened;

QMessageBox::Icon toBoxIcon(Prompt::Icon i) {
    switch (i) {
    case Prompt::Icon::Information: return QMessageBox::Information;
    case Prompt::Icon::Warning: return QMessageBox::Warning;
    case Prompt::Icon::Error: return QMessageBox::Critical;
    case Prompt::Icon::Question: return QMessageBox::Question;
    }
    // Reached only by a value outside the enum; the switch covers its four members.
    return QMessageBox::NoIcon;
}

// Room the window manager's title bar takes besides the title: the window icon, the close
// button and the margins between them.
constexpr int kTitleBarRoom = 96;

// A box of a short text would be narrower than its title, which the window manager then cuts
// to "…": the box is made as wide as its title in the title bar's bold face needs.
void fitTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    // The widening relies on the message box being laid out in a grid; with another layout the box
    // keeps its normal width.
    if (!grid) return;
    QFont bold = box.font();
    bold.setBold(true);
    const QMargins m = grid->contentsMargins();
    // The layout adds its margins by itself, so they are taken off here. A title 60 pixels wide
    // with margins of 10 on each side needs 60 + 96 - 20 = 136.
    const int need = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kTitleBarRoom - m.left() - m.right();
    // The spacer goes into a new last row across all columns and has no height of its own: it
    // forces the width without moving the text or the buttons.
    grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void showBox(Prompt::Icon icon, const QString& title, const QString& text) {
    g_shown.append({icon, title, text});
    if (g_scripted) return;
    QMessageBox box(toBoxIcon(icon), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    fitTitle(box);
    box.exec();
}

// An empty queue gives an empty name, which callers read as a cancelled dialog.
QString nextFile() { return g_files.isEmpty() ? QString() : g_files.takeFirst(); }

QString g_lastFolder;   // the folder of the file last chosen in this run
QString g_lastStart;

// Starts a dialog at `dir` and remembers the folder of what was chosen.
QString dialog(const QString& dir, bool folder, const std::function<QString(const QString&)>& show) {
    g_lastStart = Prompt::startPath(dir);
    // In scripted mode the show callback is not called at all, so no dialog object is built.
    const QString chosen = g_scripted ? nextFile() : show(g_lastStart);
    // A chosen folder is remembered itself, a chosen file by its parent: "/data/out/a.xls" leaves
    // "/data/out". Cancelling keeps the folder remembered before.
    if (!chosen.trimmed().isEmpty()) g_lastFolder = folder ? chosen : QFileInfo(chosen).absolutePath();
    return chosen;
}
}  // namespace

QString Prompt::suggestedFileName(const QString& caption, const QString& extension) {
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\s]+"));
    QString name = caption.trimmed();
    // A run of unsuitable characters and blanks becomes one underscore: "a: b/c" with extension
    // "xls" gives "a_b_c.xls". Trimming comes first, so outer blanks leave no underscores, and a
    // blank caption falls back to 导出.
    name.replace(unsafe, QStringLiteral("_"));
    return (name.isEmpty() ? QStringLiteral("导出") : name) + u'.' + extension;
}

QString Prompt::startPath(const QString& dir) {
    // A full path is taken as given, without a check that it exists.
    if (!dir.isEmpty() && QFileInfo(dir).isAbsolute()) return dir;
    QString folder = g_lastFolder;
    // The remembered folder may have been deleted or unmounted since, so it is checked at each
    // use.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    // With "/data/out" remembered, "report.xls" becomes "/data/out/report.xls".
    return dir.isEmpty() ? folder : QDir(folder).filePath(dir);
}

QString Prompt::lastStartPath() { return g_lastStart; }

void Prompt::info(const QString& text, const QString& title) { showBox(Icon::Information, title, text); }
void Prompt::warning(const QString& text, const QString& title) { showBox(Icon::Warning, title, text); }
void Prompt::error(const QString& text, const QString& title) { showBox(Icon::Error, title, text); }

bool Prompt::ask(const QString& text, const QString& title, Icon icon) {
    g_shown.append({icon, title, text});
    // A question with no queued answer counts as 否.
    if (g_scripted) return g_answers.isEmpty() ? false : g_answers.takeFirst();
    QMessageBox box(toBoxIcon(icon), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    // Enter answers 是, while Escape or closing the window answers 否.
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    fitTitle(box);
    box.exec();
    // The buttons are custom ones, so the answer is read from the button clicked and not from the
    // result of exec().
    return box.clickedButton() == yes;
}

QString Prompt::password(const QString& text, const QString& title) {
    g_shown.append({Icon::Question, title, text});
    if (g_scripted) return g_texts.isEmpty() ? QString() : g_texts.takeFirst();
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(title);
    dlg.setLabelText(text);
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setOkButtonText(QStringLiteral("确定"));
    dlg.setCancelButtonText(QStringLiteral("取消"));
    // An accepted empty text looks the same as a cancel to the caller.
    return dlg.exec() == QDialog::Accepted ? dlg.textValue() : QString();
}

QString Prompt::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    return saveFileName(parent, caption, dir, filter, nullptr);
}

QString Prompt::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                             int* filterIndex) {
    // A queued filter is used up only when the caller asks for an index; the plain overload leaves
    // the queue alone.
    if (g_scripted && filterIndex) *filterIndex = g_filters.isEmpty() ? 0 : g_filters.takeFirst();
    return dialog(dir, false, [&](const QString& start) {
        ProgramFileDialog box(parent, caption, start, filter);
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
        box.setOption(QFileDialog::DontConfirmOverwrite);
        if (box.exec() != QDialog::Accepted) return QString();
        // With "A (*.a);;B (*.b)", choosing B gives 1. A filter not found in the list gives -1,
        // which becomes 0. On cancel the line above returns first and leaves *filterIndex
        // untouched.
        if (filterIndex) *filterIndex = std::max(0, int(filter.split(QStringLiteral(";;")).indexOf(box.selectedNameFilter())));
        return box.selectedFiles().value(0);
    });
}

QString Prompt::openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    return dialog(dir, false, [&](const QString& start) {
        ProgramFileDialog box(parent, caption, start, filter);
        box.setAcceptMode(QFileDialog::AcceptOpen);
        box.setFileMode(QFileDialog::ExistingFile);
        return box.exec() == QDialog::Accepted ? box.selectedFiles().value(0) : QString();
    });
}

QString Prompt::existingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    return dialog(dir, true, [&](const QString& start) {
        ProgramFileDialog box(parent, caption, start, QString());
        box.setFileMode(QFileDialog::Directory);
        box.setOption(QFileDialog::ShowDirsOnly);
        return box.exec() == QDialog::Accepted ? box.selectedFiles().value(0) : QString();
    });
}

namespace {
// The desktop has no program for the path (a bare window manager): the clerk is told where it is.
void notOpened(const QString& path) {
    const QString where = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    showBox(Prompt::Icon::Information, QStringLiteral("提示"),
            QFileInfo(path).isDir()
                ? QStringLiteral("这台电脑的桌面没有打开文件夹的程序，请在文件管理器中打开这个文件夹：\n%1").arg(where)
                : QStringLiteral("这台电脑的桌面没有打开这个文件的程序，文件在：\n%1").arg(where));
}
}  // namespace

void Prompt::openPath(const QString& path) {
    // Recorded before the scripted return, so tests can see which paths would have been opened.
    g_opened << path;
    if (g_scripted) return;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop's opener is asked directly: it says by its exit status whether it found a
    // program for the path, which the desktop services do not pass on.
    auto* opener = new QProcess(qApp);
    // The opener's output goes to this program's own output, so there is no pipe to read.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    // The result arrives after openPath has returned, so the path is captured by value. The
    // process object belongs to the application and deletes itself when done.
    QObject::connect(opener, &QProcess::finished, opener, [opener, path](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code != 0) notOpened(path);
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, path](QProcess::ProcessError error) {
        // Only a failed start is handled here, because finished() does not follow it. A crash
        // emits both signals, and handling it here as well would report it twice.
        if (error != QProcess::FailedToStart) return;
        opener->deleteLater();
        notOpened(path);
    });
    opener->start(QStringLiteral("xdg-open"), {path});
#else
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) notOpened(path);
#endif
}

void Prompt::setScripted(bool on) { g_scripted = on; }
bool Prompt::scripted() { return g_scripted; }
void Prompt::setNextAnswer(bool yes) { g_answers.append(yes); }
void Prompt::setNextFile(const QString& path) { g_files.append(path); }
void Prompt::setNextFilter(int index) { g_filters.append(index); }
void Prompt::setNextText(const QString& text) { g_texts.append(text); }
// This is the live list: later messages extend it and reset empties it.
const QList<Prompt::Shown>& Prompt::shown() { return g_shown; }

QStringList Prompt::texts() {
    QStringList out;
    for (const auto& s : g_shown) out << s.text;
    return out;
}

QString Prompt::lastText() { return g_shown.isEmpty() ? QString() : g_shown.last().text; }
QStringList Prompt::openedPaths() { return g_opened; }

// Scripted mode itself stays as it was. With the remembered folder gone, the next dialog given no
// full path starts in the documents folder again.
void Prompt::reset() {
    g_answers.clear();
    g_files.clear();
    g_filters.clear();
    g_texts.clear();
    g_shown.clear();
    g_opened.clear();
    g_lastFolder.clear();
    g_lastStart.clear();
}
