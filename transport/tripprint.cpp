/*
 * Checks a trip's input and turns it into rows of the local print tables. For the transport sheet,
 * CheckSheet reports the first blank required field, and FillTransportSheet calls
 * NumberGoodsSheets, reads the numbered lines back and writes headers and details that share the
 * sheet number zdjh. The pay slip instead reads one driver's rows through a default Query and
 * passes them to PrintBuffer as orders with items. Both fills do their input checks first and
 * replace the print data inside one transaction on the local database.
 */
#include "transport/tripprint.h"

#include "core/formats.h"
#include "core/inputerror.h"
#include "core/query.h"
#include "core/recordrules.h"
#include "core/report/reportdata.h"
#include "core/search.h"
#include "core/session.h"

#include <QDate>

namespace Trips {

namespace {

// Fixed notation with two places, so 3 becomes "3.00" and large amounts never switch to an
// exponent.
QString twoDecimals(double v) { return QString::number(v, 'f', 2); }

Query local() { return Query(kLocalDb); }

// A period date of the pay slip, its field named when it is missing or no date.
QDate slipDate(const QString& text, const QString& field) {
    if (text.trimmed().isEmpty()) throw InputError{field + QStringLiteral("不能为空！")};
    QDate d;
    if (!Fmt::parseDate(text.trimmed(), &d)) throw InputError{QStringLiteral("%1“%2”不是正确的日期！").arg(field, text)};
    return d;
}

}  // namespace

std::optional<Master::Refusal> CheckSheet(const SheetHeader& h) {
    // The table holds references into h, so it must not outlive this call. Row order decides which
    // refusal comes first when several fields are blank; text of spaces only counts as blank.
    const struct {
        const QString& text;
        const char* message;
        const char* field;
    } required[] = {
        {h.drq, "日期不能为空！", "drq"},
        {h.djh, "单据号不能为空！", "djh"},
        {h.cphm, "车牌号不能为空！", "cphm"},
        {h.khmc, "客户名称不能为空！", "khmc"},
    };
    for (const auto& r : required)
        if (r.text.trimmed().isEmpty()) return Master::Refusal{QString::fromUtf8(r.message), QString::fromLatin1(r.field)};
    return std::nullopt;
}

bool NumberGoodsSheets(const QString& number) {
    Query lines = local();
    lines.sql(QStringLiteral("select iid from x_hwmxlsb order by iid")).open();
    if (lines.isEmpty()) return false;
    Transaction tx(kLocalDb);
    // The updates need a Query of their own, because lines is still being walked.
    Query q = local();
    // Counts from 0, so the integer division changes sheet after every tenth line: i = 9 gives 9 /
    // 10 + 1 = 1, i = 10 gives 2, and a 23rd line (i = 22) lands on "_3".
    int i = 0;
    for (lines.first(); !lines.eof(); lines.next(), ++i)
        q.sql(QStringLiteral("update x_hwmxlsb set djh= :djh, zdjh= :zdjh where iid= :iid"))
            .bind(QStringLiteral("djh"), number)
            .bind(QStringLiteral("zdjh"), QStringLiteral("%1_%2").arg(number).arg(i / 10 + 1))
            .bind(QStringLiteral("iid"), lines.integer(QStringLiteral("iid")))
            .exec();
    tx.commit();
    return true;
}

bool FillTransportSheet(const SheetHeader& h, const ReportContext& print) {
    double freight = 0;   // blank prints as 0
    if (!Master::ParseNumberText(h.yfje, &freight))
        throw InputError{QStringLiteral("运费金额“%1”不是有效的数值！").arg(h.yfje)};
    // The freight is parsed above this call because numbering already writes to x_hwmxlsb. It
    // commits on its own, so the new sheet numbers stay even if the fill below fails; the next
    // print overwrites them.
    if (!NumberGoodsSheets(h.djh)) return false;

    Query lines = local();
    lines.sql(QStringLiteral("select * from x_hwmxlsb order by iid")).open();
    // Sums the whole trip, lines without a product name included, and goes on every header. With
    // 12 lines of 5 each, both sheets show 60.00, not their own share.
    double total = 0;
    QStringList sheets;   // in sheet order
    for (lines.first(); !lines.eof(); lines.next()) {
        total += lines.num(QStringLiteral("sl"));
        const QString sheet = lines.str(QStringLiteral("zdjh"));
        // Collecting in iid order keeps "_10" behind "_9", which sorting the texts would not.
        if (!sheets.contains(sheet)) sheets << sheet;
    }

    Transaction tx(kLocalDb);
    Query q = local();
    q.sql(QStringLiteral("delete from tb_khb")).exec();
    q.sql(QStringLiteral("delete from tb_mxb")).exec();
    for (lines.first(); !lines.eof(); lines.next()) {
        // Only the detail row is dropped. The line's sheet is already in the list, so a sheet of
        // nothing but blank lines still gets its header.
        if (lines.str(QStringLiteral("spmc")).isEmpty()) continue;
        q.sql(QStringLiteral("insert into tb_mxb(djh,zdjh,bzsm,spmc,xhgg,dw,sl) "
                             "values(:djh,:zdjh,:bzsm,:spmc,:xhgg,:dw,:sl)"));
        for (const char* col : {"djh", "zdjh", "bzsm", "spmc", "xhgg", "dw"})
            q.bind(QString::fromLatin1(col), lines.str(QString::fromLatin1(col)));
        q.bind(QStringLiteral("sl"), twoDecimals(lines.num(QStringLiteral("sl")))).exec();
    }
    for (const QString& sheet : sheets)
        q.sql(QStringLiteral("insert into tb_khb(djh,zdjh,khmc,khdz,khdh,jsyxm,fcsj,fcdz,yfje,zsl,bzsm,cphm,jsr,"
                             "gsmc,gsdh,gsdz) values(:djh,:zdjh,:khmc,:khdz,:khdh,:jsyxm,:fcsj,:fcdz,:yfje,:zsl,"
                             ":bzsm,:cphm,:jsr,:gsmc,:gsdh,:gsdz)"))
            .bind(QStringLiteral("djh"), h.djh)
            .bind(QStringLiteral("zdjh"), sheet)
            .bind(QStringLiteral("khmc"), h.khmc)
            .bind(QStringLiteral("khdz"), h.khdz)
            .bind(QStringLiteral("khdh"), h.khdh)
            .bind(QStringLiteral("jsyxm"), h.jsyxm)
            .bind(QStringLiteral("fcsj"), h.fcrq + QStringLiteral(" ") + h.fcsj)
            .bind(QStringLiteral("fcdz"), h.fcdz)
            .bind(QStringLiteral("yfje"), twoDecimals(freight))
            .bind(QStringLiteral("zsl"), twoDecimals(total))
            .bind(QStringLiteral("bzsm"), h.bzsm)
            .bind(QStringLiteral("cphm"), h.cphm)
            .bind(QStringLiteral("jsr"), h.jsr)
            .bind(QStringLiteral("gsmc"), print.gsmc)
            .bind(QStringLiteral("gsdh"), print.gsdh)
            .bind(QStringLiteral("gsdz"), print.gsdz)
            .exec();
    tx.commit();
    return true;
}

void FillPaySlip(const QString& driver, const QString& from, const QString& to) {
    // Both dates are checked before PrintBuffer::start, so a bad period leaves the previous print
    // data alone.
    const QDate rq0 = slipDate(from, QStringLiteral("登记日期从"));
    const QDate rq1 = slipDate(to, QStringLiteral("登记日期到"));
    Query rows;
    rows.sql(QStringLiteral("select * from cl_jsygzb where drq>= :rq0 and drq< :rq1 and jsyxm= :jsyxm "
                            "order by drq, iid"))
        .bind(QStringLiteral("rq0"), rq0)
        .bind(QStringLiteral("rq1"), Search::UpTo(rq1))
        .bind(QStringLiteral("jsyxm"), driver)
        .open();

    Transaction tx(kLocalDb);
    // Runs even when the period has no rows; the slip then has its customer but no orders.
    PrintBuffer::start(driver, driver);
    QString lastDay;
    int ixh = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString day = Fmt::date(rows.date(QStringLiteral("drq")));
        // Works only because the rows are sorted by drq: a day that turned up again later would
        // open a second order. lastDay starts empty, so the first dated row opens one.
        if (day != lastDay) {
            PrintBuffer::addOrder(day, driver);
            lastDay = day;
        }
        PrintBuffer::Item item;
        item.orderNo = day;
        // The slip reuses the product columns: the vehicle number goes into spmc and the goods
        // into xhgg.
        item.spmc = rows.str(QStringLiteral("cphm"));
        item.xhgg = rows.str(QStringLiteral("hwmc"));
        item.dw = rows.str(QStringLiteral("dw"));
        item.sl = Fmt::number(rows.num(QStringLiteral("sl")));
        item.dj = twoDecimals(rows.num(QStringLiteral("dj")));
        item.je = twoDecimals(rows.num(QStringLiteral("je")));
        // The row's jsyje is put behind the note in brackets, so the note "夜班" with 120 reads
        // "夜班(120元)".
        item.bzsm = rows.str(QStringLiteral("bzsm")) + QStringLiteral("(") + Fmt::number(rows.num(QStringLiteral("jsyje"))) +
                    QStringLiteral("元)");
        // Runs on across the days: two trips on the first day and one on the second get 1, 2 and
        // 3.
        item.ixh = ++ixh;
        item.jsygz = twoDecimals(rows.num(QStringLiteral("avgje")));
        PrintBuffer::addItem(item);
    }
    tx.commit();
}

}  // namespace Trips
