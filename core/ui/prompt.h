#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// Every message box, file dialog and "open this folder" of the program goes through here.
// Tests switch on scripted mode: nothing modal appears, every text shown is recorded, and
// the answers to questions and file dialogs come from queues the test fills beforehand.
class Prompt {
public:
    enum class Icon { Information, Warning, Error, Question };
    struct Shown {
        Icon icon;
        QString title;
        QString text;
    };

    static void info(const QString& text, const QString& title = QStringLiteral("提示"));
    static void warning(const QString& text, const QString& title = QStringLiteral("提示"));
    static void error(const QString& text, const QString& title = QStringLiteral("错误"));
    // A question with the buttons 是 and 否; true for 是.
    static bool ask(const QString& text, const QString& title = QStringLiteral("询问"),
                    Icon icon = Icon::Question);

    // A text typed into a masked field (a password); an empty result means cancelled.
    static QString password(const QString& text, const QString& title = QStringLiteral("提示"));

    // File and folder dialogs; an empty result means cancelled. `dir` is where the dialog
    // starts: a full path, or only the suggested file name, which goes into the folder last
    // used (the user's documents folder at first). The chosen file's folder is remembered.
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter);
    // A save dialog with several filters (";;" between them); *filterIndex receives the
    // chosen one, counted from 0. Scripted: the queued file and the queued filter (0 if none).
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter, int* filterIndex);
    static QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter);
    static QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir);
    // A file name made of a caption (a window's or a report's), safe on every file system.
    static QString suggestedFileName(const QString& caption, const QString& extension);
    // The path a dialog given `dir` starts at.
    static QString startPath(const QString& dir);
    // Opens a file or folder with the desktop's application (file manager for folders).
    static void openPath(const QString& path);

    // Scripting for tests.
    static void setScripted(bool on);
    static bool scripted();
    static void setNextAnswer(bool yes);         // queues the answer to the next question
    static void setNextFile(const QString& path);  // queues the result of the next file dialog
    static void setNextFilter(int index);          // queues the filter chosen in the next save dialog
    static void setNextText(const QString& text);  // queues the text typed into the next password()
    static const QList<Shown>& shown();
    static QStringList texts();                   // the texts of shown(), in order
    static QString lastText();
    static QStringList openedPaths();
    static QString lastStartPath();              // where the last file dialog started
    static void reset();                          // clears queues and records
};
