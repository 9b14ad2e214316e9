#pragma once
#include <QFileDialog>
#include <QString>

class QWidget;

// Qt's own file dialog as the program shows it (never the desktop's): its texts come from
// Qt's Chinese translation, and its detail view shows the 类型 of a folder as "文件夹", sizes
// in Chinese units and 修改日期 as yyyy-MM-dd HH:mm, whatever the desktop's language, in
// columns wide enough for them. The dialog starts as Qt's static functions start it: at the
// folder of `dir`, with its file name selected.
class ProgramFileDialog : public QFileDialog {
    Q_OBJECT
public:
    ProgramFileDialog(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
};

// The text the dialog's detail view shows for a modification time.
QString FileDialogTime(const QDateTime& modified);
