/*
 * Holds the heading rows of the two import templates and writes each as a workbook with no data
 * rows. The position of a heading in its list is its column in the sheet, so reordering a list
 * moves the columns. folder and filePath point to the shipped copies, whereas write puts the files
 * wherever its caller says.
 */
#include "core/importtemplates.h"

#include "core/apppaths.h"
#include "core/biff2writer.h"

#include <QDir>

namespace ImportTemplates {

// Fuel lines: 1 serial, 2 card, 6 amount, 10 date, 11 station or card unit, 12 grade, 14 litres.
QStringList fuelHeader() {
    return {QStringLiteral("交易流水号"), QStringLiteral("卡号"),     QStringLiteral("持卡人"),
            QStringLiteral("车牌号"),     QStringLiteral("交易类型"), QStringLiteral("加油金额"),
            QStringLiteral("余额"),       QStringLiteral("单价"),     QStringLiteral("奖励积分"),
            QStringLiteral("交易时间"),   QStringLiteral("加油站"),   QStringLiteral("油品"),
            QStringLiteral("计量单位"),   QStringLiteral("数量(升)")};
}

// Top-up lines: 1 serial, 2 card, 5 kind (only 圈存(进) is imported), 6 amount, 7 balance
// after the top-up, 10 date.
QStringList topUpHeader() {
    return {QStringLiteral("交易流水号"), QStringLiteral("卡号"),       QStringLiteral("持卡人"),
            QStringLiteral("车牌号"),     QStringLiteral("交易类型"),   QStringLiteral("充值金额"),
            QStringLiteral("充值后余额"), QStringLiteral("充值方式"),   QStringLiteral("经办网点"),
            QStringLiteral("交易时间")};
}

QString folder() { return AppPaths::shippedPath(kFolder); }

QString filePath(const QString& file) { return QDir(folder()).filePath(file); }

bool write(const QString& folder, QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("无法创建文件夹“%1”。").arg(folder);
        return false;
    }
    const QDir dir(folder);
    // The second file is tried only after the first succeeded, so a failure of the first leaves
    // the top-up template unwritten, and a failure of the second leaves the fuel template in
    // place.
    return WriteXlsSheet(dir.filePath(kFuelFile), fuelHeader(), {}, error) &&
           WriteXlsSheet(dir.filePath(kTopUpFile), topUpHeader(), {}, error);
}

}  // namespace ImportTemplates
