#include "core/ui/filedialog.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

#include <algorithm>

namespace {

// The columns of QFileSystemModel.
enum Column { kName = 0, kSize = 1, kType = 2, kModified = 3 };

// Puts the detail view's size, type and date into the program's words. Qt formats sizes
// and dates by the desktop's locale and names a folder in English where its translation
// has no word for it; the sort stays the file system model's own (by the values).
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return QIdentityProxyModel::data(index, role);
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files) return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kSize:
            if (files->isDir(source)) return QString();
            return QLocale().formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
        case kType: {
            if (files->isDir(source)) return QStringLiteral("文件夹");
            const QString type = QIdentityProxyModel::data(index, role).toString();
            // The few words Qt's file-type provider gives itself; every other type is the
            // description of the file's kind, in the program's language.
            if (type == QLatin1String("Drive")) return QStringLiteral("驱动器");
            if (type == QLatin1String("File")) return QStringLiteral("文件");
            if (type == QLatin1String("Shortcut") || type == QLatin1String("Alias")) return QStringLiteral("快捷方式");
            if (type == QLatin1String("Unknown")) return QStringLiteral("未知");
            return type;
        }
        case kModified: return FileDialogTime(files->lastModified(source));
        default: return QIdentityProxyModel::data(index, role);
        }
    }
};

}  // namespace

QString FileDialogTime(const QDateTime& modified) {
    return modified.isValid() ? modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

ProgramFileDialog::ProgramFileDialog(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
    : QFileDialog(parent, caption, dir, filter) {
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new ChineseFileColumns(this));
    // A new model gives the view's columns their default widths: room for whole values.
    if (auto* view = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        const QFontMetrics fm(view->font());
        const int pad = fm.horizontalAdvance(QStringLiteral("MM")) + 12;   // margins and the sort mark
        const auto fit = [&](int column, const QString& widest) {
            header->resizeSection(column, std::max(header->sectionSize(column), fm.horizontalAdvance(widest) + pad));
        };
        fit(kName, QStringLiteral("wwwwwwwwwwwwwwwwwwww"));
        fit(kSize, QStringLiteral("1023.9 KB"));
        fit(kType, QStringLiteral("Excel 2007 电子表格"));
        fit(kModified, FileDialogTime(QDateTime(QDate(2088, 12, 28), QTime(20, 8))));
        // The dialog opens wide enough for every column beside the side bar, as far as the
        // screen allows.
        const int sideBar = fm.horizontalAdvance(QStringLiteral("计算机计算机")) + 60;
        const int wanted = header->length() + sideBar + 60;
        const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        const int room = screen ? screen->availableGeometry().width() - 40 : wanted;
        resize(std::max(width(), std::min(wanted, room)), std::max(height(), 440));
    }
}
