/*
 * Shows message boxes, input prompts and file dialogs, or in scripted mode answers them from
 * queues without opening a window. The mode flag, the queues and the record of what was shown are
 * file-wide and unlocked, so calls belong on the GUI thread. Messages, questions and opened paths
 * are recorded before the mode is looked at, in both modes; file dialogs leave no record. A script
 * switches the mode on, queues its answers, runs the code and then reads the record.
 */
#include "core/prompt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {
bool g_scripted = false;
QList<bool> g_answers;
QStringList g_files;
QList<int> g_filters;
QStringList g_texts;
QList<Prompt::Shown> g_shown;
QStringList g_opened;

QMessageBox::Icon toBoxIcon(Prompt::Icon i) {
    switch (i) {
    case Prompt::Icon::Information: return QMessageBox::Information;
    case Prompt::Icon::Warning: return QMessageBox::Warning;
    case Prompt::Icon::Error: return QMessageBox::Critical;
    case Prompt::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

void showBox(Prompt::Icon icon, const QString& title, const QString& text) {
    g_shown.append({icon, title, text});
    if (g_scripted) return;
    QMessageBox box(toBoxIcon(icon), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
}

// The save, open and folder dialogs draw from this one queue, so paths must be queued in the order
// the dialogs come; an empty queue acts like a cancelled dialog.
QString nextFile() { return g_files.isEmpty() ? QString() : g_files.takeFirst(); }
}  // namespace

void Prompt::info(const QString& text, const QString& title) { showBox(Icon::Information, title, text); }
void Prompt::warning(const QString& text, const QString& title) { showBox(Icon::Warning, title, text); }
void Prompt::error(const QString& text, const QString& title) { showBox(Icon::Error, title, text); }

bool Prompt::ask(const QString& text, const QString& title, Icon icon) {
    g_shown.append({icon, title, text});
    // With yes and no queued, the first question gets yes and the second no; a third finds the
    // queue empty and gets no.
    if (g_scripted) return g_answers.isEmpty() ? false : g_answers.takeFirst();
    QMessageBox box(toBoxIcon(icon), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Esc or closing the window counts as no, while Enter takes the default, yes.
    box.setEscapeButton(no);
    box.exec();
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
    // Cancel and an accepted empty entry both give empty text, so a caller testing isEmpty()
    // cannot tell them apart.
    return dlg.exec() == QDialog::Accepted ? dlg.textValue() : QString();
}

QString Prompt::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (g_scripted) return nextFile();
    // The dialog does not ask about replacing an existing file; that question is left to the
    // caller.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString Prompt::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                             int* filterIndex) {
    if (g_scripted) {
        // A queued filter is used up only when the caller asks for the index.
        if (filterIndex) *filterIndex = g_filters.isEmpty() ? 0 : g_filters.takeFirst();
        return nextFile();
    }
    QString selected;
    const QString name = QFileDialog::getSaveFileName(parent, caption, dir, filter, &selected,
                                                      QFileDialog::DontConfirmOverwrite);
    // The position in the ";;" list: for "A (*.a);;B (*.b)" with the second chosen it is 1. A
    // filter not found gives -1, raised to 0.
    if (filterIndex) *filterIndex = std::max(0, int(filter.split(QStringLiteral(";;")).indexOf(selected)));
    return name;
}

QString Prompt::openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (g_scripted) return nextFile();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Prompt::existingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    if (g_scripted) return nextFile();
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

void Prompt::openPath(const QString& path) {
    g_opened << path;
    if (g_scripted) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void Prompt::setScripted(bool on) { g_scripted = on; }
bool Prompt::scripted() { return g_scripted; }
void Prompt::setNextAnswer(bool yes) { g_answers.append(yes); }
void Prompt::setNextFile(const QString& path) { g_files.append(path); }
void Prompt::setNextFilter(int index) { g_filters.append(index); }
void Prompt::setNextText(const QString& text) { g_texts.append(text); }
// This is the live list: later prompts add to it and reset() empties it.
const QList<Prompt::Shown>& Prompt::shown() { return g_shown; }

QStringList Prompt::texts() {
    QStringList out;
    for (const auto& s : g_shown) out << s.text;
    return out;
}

QString Prompt::lastText() { return g_shown.isEmpty() ? QString() : g_shown.last().text; }
QStringList Prompt::openedPaths() { return g_opened; }

void Prompt::reset() {
    // The scripted flag stays as it is, so a reset does not bring the real dialogs back.
    g_answers.clear();
    g_files.clear();
    g_filters.clear();
    g_texts.clear();
    g_shown.clear();
    g_opened.clear();
}
