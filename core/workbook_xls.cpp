// The .xls readers: compound documents (Excel 5 to 2003) through freexl, and the BIFF2
// worksheet stream that the program's own exports and templates write (freexl reads only
// compound documents).
#include "core/inputerror.h"
#include "core/pinyin.h"
#include "core/workbook_p.h"

#include <QFile>
#include <QtEndian>

#include <freexl.h>

#include <cstring>

namespace WorkbookReaders {

namespace {

// A value beyond the rows one read may take refuses the file.
void checkRow(int row, const QVariant& v, const QString& name, const WorkbookLimits& limits) {
    if (row <= limits.rows || !v.isValid() || v.isNull()) return;
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return;
    throw InputError{tooManyRowsMessage(name, limits.rows)};
}

}  // namespace

void readCompoundXls(const QString& path, const QString& name, const WorkbookLimits& limits, Workbook* sheet) {
    const void* handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    struct Closer {
        const void* h;
        ~Closer() {
            if (h) freexl_close(h);
        }
    } closer{handle};
    if (opened != FREEXL_OK)
        throw InputError{QStringLiteral("文件“%1”不是Excel工作簿或已损坏，无法读取（错误代码%2）。").arg(name).arg(opened)};
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw InputError{QStringLiteral("Excel文件“%1”设有密码，无法读取。请在Excel中取消密码后再试。").arg(name)};
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) return;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        throw InputError{damagedMessage(name, QStringLiteral("无法读取第一个工作表"))};
    // An Excel 97-2003 sheet has at most 65,536 rows and 256 columns.
    if (rows > 65536 || columns > 256)
        throw InputError{damagedMessage(name, QStringLiteral("第一个工作表的大小不对（%1行、%2列）").arg(rows).arg(columns))};
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) continue;
            QVariant v;
            switch (cell.type) {
            case FREEXL_CELL_INT: v = double(cell.value.int_value); break;
            case FREEXL_CELL_DOUBLE: v = cell.value.double_value; break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: v = QString::fromUtf8(cell.value.text_value); break;
            case FREEXL_CELL_DATE:
                v = QDateTime(QDate::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd")),
                              QTime(0, 0));
                break;
            case FREEXL_CELL_DATETIME:
                v = QDateTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                break;
            case FREEXL_CELL_TIME:
                v = QDateTime(QDate(1899, 12, 30),
                              QTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("HH:mm:ss")));
                break;
            default: break;
            }
            if (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid()) continue;
            checkRow(int(r) + 1, v, name, limits);
            sheet->setValue(int(r) + 1, int(c) + 1, v);
        }
    }
}

namespace {

QString biffErrorText(int code) {
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

}  // namespace

void readBiff2(const QByteArray& bytes, const QString& name, const WorkbookLimits& limits, Workbook* sheet) {
    struct NumberCell {
        int row, column, format;
        double value;
    };
    QStringList formats;
    QVector<NumberCell> numbers;   // dated once all formats and the date system are known
    bool date1904 = false;
    bool ended = false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    qsizetype at = 0;
    while (!ended && at + 4 <= bytes.size()) {
        const int type = qFromLittleEndian<quint16>(p + at);
        const int len = qFromLittleEndian<quint16>(p + at + 2);
        if (at + 4 + len > bytes.size()) break;
        const uchar* b = p + at + 4;
        at += 4 + len;
        // Cell records: row, column, three attribute bytes (the second holds the format index).
        const bool isCell = type >= 0x0002 && type <= 0x0005 && len >= 8;
        const int row = isCell ? qFromLittleEndian<quint16>(b) + 1 : 0;
        const int column = isCell ? qFromLittleEndian<quint16>(b + 2) + 1 : 0;
        const int format = isCell ? (b[5] & 0x3F) : 0;
        if (column > kWorkbookMaxColumns)
            throw InputError{outsideSheetMessage(name, QStringLiteral("R%1C%2").arg(row).arg(column))};
        const auto set = [&](const QVariant& v) {
            checkRow(row, v, name, limits);
            sheet->setValue(row, column, v);
        };
        switch (type) {
        case 0x000A: ended = true; break;
        case 0x001E:
            if (len >= 1) formats << FromGbk(QByteArray(reinterpret_cast<const char*>(b + 1), std::min(int(b[0]), len - 1)));
            break;
        case 0x0022:
            if (len >= 2) date1904 = qFromLittleEndian<quint16>(b) != 0;
            break;
        case 0x0002:
            if (isCell && len >= 9) numbers.append({row, column, format, double(qFromLittleEndian<quint16>(b + 7))});
            break;
        case 0x0003:
            if (isCell && len >= 15) {
                double d;
                const quint64 bits = qFromLittleEndian<quint64>(b + 7);
                std::memcpy(&d, &bits, 8);
                numbers.append({row, column, format, d});
            }
            break;
        case 0x0004:
            if (isCell) set(FromGbk(QByteArray(reinterpret_cast<const char*>(b + 8), std::min(int(b[7]), len - 8))));
            break;
        case 0x0005:
            if (isCell && len >= 9) set(b[8] ? QVariant(biffErrorText(b[7])) : QVariant(b[7] != 0));
            break;
        default: break;
        }
    }
    if (!ended) throw InputError{damagedMessage(name, QStringLiteral("文件不完整"))};
    for (const NumberCell& n : numbers) {
        QVariant v = n.value;
        if (n.format < formats.size() && WorkbookIsDateFormat(-1, formats[n.format])) {
            const QDateTime dt = WorkbookSerialToDateTime(n.value, date1904);
            if (dt.isValid()) v = dt;
        }
        checkRow(n.row, v, name, limits);
        sheet->setValue(n.row, n.column, v);
    }
}

}  // namespace WorkbookReaders
