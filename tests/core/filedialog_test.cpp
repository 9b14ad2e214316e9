#include "core/ui/filedialog.h"
#include "core/ui/style.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

// The program's own file dialog speaks Chinese in its detail view whatever the desktop's
// locale (the suite runs under the C or an English locale, as a desktop may): the type of a
// folder, the sizes and the modification dates, each shown whole in its column.
TEST(ProgramFileDialog, DetailColumnsAreChineseAndWhole) {
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);   // set at start-up, whatever the desktop's
    LoadQtChineseTranslation(*qApp);                      // as the program does at start-up

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("运单")));
    QFile file(QDir(dir.path()).filePath(QStringLiteral("车辆.xls")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'x'));
    file.close();

    ProgramFileDialog box(nullptr, QStringLiteral("另存为"), QDir(dir.path()).filePath(QStringLiteral("导出.xls")),
                          QStringLiteral("Excel 文件 (*.xls)"));
    box.setViewMode(QFileDialog::Detail);
    auto* files = box.findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    box.show();
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(5000));

    auto* view = box.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* shown = view->model();
    const QModelIndex root = view->rootIndex();
    // The gatherer fills in types and sizes after the names.
    QString folderType, fileSize, fileType, folderTime, fileTime;
    for (int wait = 0; wait < 100 && (folderType.isEmpty() || fileType.isEmpty()); ++wait) {
        QTest::qWait(20);
        for (int r = 0; r < shown->rowCount(root); ++r) {
            const auto text = [&](int column) { return shown->index(r, column, root).data().toString(); };
            if (text(0) == QStringLiteral("运单")) {
                folderType = text(2);
                folderTime = text(3);
            } else if (text(0) == QStringLiteral("车辆.xls")) {
                fileSize = text(1);
                fileType = text(2);
                fileTime = text(3);
            }
        }
    }
    EXPECT_EQ(folderType, QStringLiteral("文件夹"));
    // The kind of a file in Chinese ("Excel 电子表格"), as its description in the program's locale.
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    EXPECT_TRUE(chinese.match(fileType).hasMatch()) << fileType.toStdString();
    EXPECT_FALSE(fileSize.contains(QStringLiteral("bytes"))) << fileSize.toStdString();
    static const QRegularExpression minute(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"));
    EXPECT_TRUE(minute.match(folderTime).hasMatch()) << folderTime.toStdString();
    EXPECT_EQ(fileTime, QFileInfo(file).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")));

    // Every column's texts fit it.
    const QFontMetrics fm(view->font());
    QHeaderView* header = view->header();
    for (const auto& [column, text] : {std::pair{1, fileSize}, {2, folderType}, {2, fileType}, {3, fileTime}})
        EXPECT_GE(header->sectionSize(column), fm.horizontalAdvance(text) + 8) << column << " " << text.toStdString();
    for (int c = 0; c < 4; ++c) {
        const QString title = shown->headerData(c, Qt::Horizontal).toString();
        EXPECT_TRUE(chinese.match(title).hasMatch()) << title.toStdString();
    }
}
