// Every default print with long texts, many pages and groups that cross a page: no text is
// cut in its box, every page carries its headings, and no heading or total stands alone.
#include "reportfixture.h"

#include "core/query.h"
#include "core/report/reportforms.h"
#include "core/report/ui/reportrender.h"
#include "core/report/ui/reports.h"
#include "core/session.h"

namespace {

const QString kLongPlace = QStringLiteral("北京市朝阳区建国路88号天津港散货物流中心");
const QString kLongNote = QStringLiteral("客户付款(所在月份没有销售明细记录,财务对账放到最后了)");
const QString kDrivers = QStringLiteral("张三(430元),李四(430元),王五(430元),赵六(430元)");

// The rows of the select statements `parts`, joined, as a query of the local database.
Query localRows(const QStringList& parts, const QString& tail = {}) {
    Query q(kLocalDb);
    q.sql(parts.join(QStringLiteral(" union all ")) + tail).open();
    return q;
}

// The fee category summary over rows of cphm, fylb and expr1001, in one or two columns.
ReportDocument feeSummary(const Query& rows, int columns) {
    return FixedForms::prepare(FixedForms::groupedSummary(QStringLiteral("费用分类汇总表"), QStringLiteral("fylb"),
                                                          QStringLiteral("expr1001"), QStringLiteral("0.00"), columns),
                               rows, Reports::context());
}

// Every text shows whole in its box, and boxes stay on the paper above the bottom margin.
void expectApartAndWhole(const ReportDocument& doc, const char* what);

void expectNothingCut(const ReportDocument& doc, const char* what) {
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const PageItem& i : doc.pages[p].items) {
            if (i.kind != PageItem::Kind::Text) continue;
            EXPECT_TRUE(ReportText::fits(i)) << what << " page " << p + 1 << ": " << i.text.toStdString() << " in "
                                             << i.rect.width() << "x" << i.rect.height() << " mm";
            EXPECT_LE(i.rect.bottom(), doc.pages[p].height - doc.page.marginBottom + 1e-6) << what << " page " << p + 1;
        }
}

// The text items of a page in reading order within their column: the items of the page
// whose left edge lies in [left, right), top to bottom.
QList<const PageItem*> column(const ReportPage& page, double left, double right) {
    QList<const PageItem*> out;
    for (const PageItem& i : page.items)
        if (i.kind == PageItem::Kind::Text && !i.text.isEmpty() && i.rect.left() >= left - 1e-6 &&
            i.rect.left() < right - 1e-6)
            out.append(&i);
    std::stable_sort(out.begin(), out.end(), [](const PageItem* a, const PageItem* b) {
        return a->rect.top() < b->rect.top() - 1e-6;
    });
    return out;
}

// The text printed right of a caption on the same line ("车牌号：" -> the plate).
QString valueAfter(const QList<const PageItem*>& items, const PageItem* caption) {
    const PageItem* best = nullptr;
    for (const PageItem* i : items)
        if (i != caption && std::abs(i->rect.top() - caption->rect.top()) < 0.5 && i->rect.left() > caption->rect.left() &&
            (!best || i->rect.left() < best->rect.left()))
            best = i;
    return best ? best->text : QString();
}

// Checks a column of a page whose left edge is `left`: every row (a text with `rowPrefix`
// whose box starts `rowLeft` mm right of the edge) has above it the group caption (at the
// edge) whose value starts the row's text, and the column headings; every caption and
// heading has a row under it.
void expectGroupedColumn(const QList<const PageItem*>& items, double left, const QString& caption, const QString& heading,
                         const QString& rowPrefix, double rowLeft, const QString& where) {
    const PageItem* group = nullptr;
    const PageItem* head = nullptr;
    int rowsUnderGroup = 0;
    int rows = 0;
    auto closeGroup = [&] {
        if (group) {
            EXPECT_GT(rowsUnderGroup, 0) << where.toStdString() << ": " << caption.toStdString() << " alone";
        }
    };
    for (const PageItem* i : items) {
        if (i->text == caption && std::abs(i->rect.left() - left) < 0.5) {
            closeGroup();
            group = i;
            rowsUnderGroup = 0;
        } else if (i->text == heading) {
            head = i;
        } else if (i->text.startsWith(rowPrefix) && std::abs(i->rect.left() - left - rowLeft) < 0.5) {
            ++rows;
            ++rowsUnderGroup;
            ASSERT_NE(group, nullptr) << where.toStdString() << ": " << i->text.toStdString() << " without " << caption.toStdString();
            ASSERT_NE(head, nullptr) << where.toStdString() << ": " << i->text.toStdString() << " without " << heading.toStdString();
            const QString key = valueAfter(items, group);
            EXPECT_FALSE(key.isEmpty());
            EXPECT_TRUE(i->text.startsWith(key)) << where.toStdString() << ": " << i->text.toStdString() << " under "
                                                 << key.toStdString();
        }
    }
    closeGroup();
    if (head) {
        EXPECT_GT(rows, 0) << where.toStdString() << ": headings alone";
    }
}

}  // namespace

// The pay slip and the expense detail: days that cross a page carry on under the column
// headings and their date, long driver lists wrap in their cell, and the day subtotal and
// the driver total keep with the last lines.
TEST_F(ReportTest, PrintsThreeLevelCarryOnWhole) {
    Transaction tx(kLocalDb);
    Query(kLocalDb)
        .sql(QStringLiteral("insert into customer (custno, company, drq, jsr) values (:c, :co, :drq, :jsr)"))
        .bind("c", QStringLiteral("甘A12345"))
        .bind("co", QStringLiteral("兰州市第一运输车队有限公司城关区分公司长途货运组"))
        .bind("drq", QDate(2026, 7, 31))
        .bind("jsr", QStringLiteral("管理员"))
        .exec();
    int n = 0;
    for (int d = 1; d <= 12; ++d) {
        const QString day = QDate(2026, 7, d).toString(Qt::ISODate);
        Query(kLocalDb).sql(QStringLiteral("insert into orders (orderno, CustNo, EmpNo) values (:o, :c, 1)"))
            .bind("o", day).bind("c", QStringLiteral("甘A12345")).exec();
        for (int k = 0; k < 3 + d % 5; ++k)
            Query(kLocalDb)
                .sql(QStringLiteral("insert into items (orderno, spmc, xhgg, dw, sl, dj, je, bzsm, ixh, jsygz) "
                                    "values (:o, :spmc, :xhgg, :dw, :sl, :dj, :je, :bzsm, :ixh, :jsygz)"))
                .bind("o", day)
                .bind("spmc", QStringLiteral("%1货物%2").arg(day).arg(k) + (k % 2 ? kLongPlace : QString()))
                .bind("xhgg", QStringLiteral("%1规格%2").arg(day).arg(k))
                .bind("dw", QStringLiteral("吨"))
                .bind("sl", QStringLiteral("12.5"))
                .bind("dj", QStringLiteral("34.4"))
                .bind("je", QStringLiteral("1720.00"))
                .bind("bzsm", k % 2 ? kDrivers : kLongNote)
                .bind("ixh", ++n)
                .bind("jsygz", QStringLiteral("430.00"))
                .exec();
    }
    tx.commit();
    struct Case {
        const char* report;
        const char* itemHeading;   // the title over the item column
        const char* dayTotal;
        const char* total;
    };
    for (const Case& c : {Case{"104", "车牌号", "当日小计：", "工资合计："}, Case{"105", "费用类别", "当日小计：", "支出合计："}}) {
        const QString report = QString::fromLatin1(c.report);
        const ReportDocument doc = Reports::prepare(report);
        ASSERT_GE(doc.pageCount(), 3) << c.report;
        // The columns follow what they hold: the item column starts where its title does.
        const QList<const PageItem*> heading = itemsWithText(doc.pages[0], QString::fromUtf8(c.itemHeading));
        ASSERT_EQ(heading.size(), 1) << c.report;
        const double itemLeft = heading[0]->rect.left() - doc.page.marginLeft;
        expectNothingCut(doc, c.report);
        // Lines break between names, never inside an amount and its unit.
        EXPECT_TRUE(doc.allText().contains(QStringLiteral("赵六(430元)"))) << c.report;
        for (int p = 0; p < doc.pageCount(); ++p) {
            const auto items = column(doc.pages[p], 0, 1000);
            const QString where = report + QStringLiteral(" page %1").arg(p + 1);
            expectGroupedColumn(items, doc.page.marginLeft, QStringLiteral("日期："), QStringLiteral("序号"),
                                QStringLiteral("2026-07-"), itemLeft, where);
            // Group totals never open a page: a line of theirs comes first.
            for (const char* total : {c.dayTotal, c.total}) {
                const QString t = QString::fromUtf8(total);
                const int at = int(doc.pages[p].texts().indexOf(t));
                if (at < 0) continue;
                bool lineBefore = false;
                for (int k = 0; k < at; ++k) lineBefore |= doc.pages[p].texts()[k].contains(QStringLiteral("货物"));
                EXPECT_TRUE(lineBefore) << where.toStdString() << ": " << total << " alone";
            }
        }
        // The item name is the second column; 105 prints it as the category.
        EXPECT_EQ(doc.tableRows.size(), n) << c.report;
    }
}

// The statement: the columns of the statement window, long places and notes whole, the
// column headings on every page, the signature block after the last line.
TEST_F(ReportTest, StatementPrintsItsColumnsWhole) {
    Transaction tx(kLocalDb);
    const int lines = 70;
    for (int i = 1; i <= lines; ++i) {
        const bool receipt = i % 7 == 0;
        Query(kLocalDb)
            .sql(QStringLiteral("insert into tb_mxb (zdjh, strdrq, ddbh, khbh, khmc, spmc, xhgg, dw, ddje, yfkje, qkje, "
                                "ye, bzsm, ixh) values ('甘A001_1', :strdrq, :ddbh, 'K01', '兰州宏达', :spmc, :xhgg, '', "
                                ":ddje, :yfkje, :qkje, :ye, :bzsm, :ixh)"))
            .bind("strdrq", QDate(2026, 5, 1).addDays(i).toString(Qt::ISODate))
            .bind("ddbh", receipt ? QString() : QStringLiteral("甘A%1").arg(10000 + i))
            .bind("spmc", receipt ? QStringLiteral("客户付款.") : QStringLiteral("北京市朝阳区建国路88号"))
            .bind("xhgg", receipt ? QString() : QStringLiteral("天津港散货物流中心%1号库").arg(i))
            .bind("ddje", receipt ? QVariant(QString()) : QVariant(1250.5))
            .bind("yfkje", receipt ? QVariant(800.0) : QVariant())
            .bind("qkje", QVariant())
            .bind("ye", QVariant(12345678.25))
            .bind("bzsm", receipt ? kLongNote : QString())
            .bind("ixh", i)
            .exec();
    }
    Query(kLocalDb)
        .sql(QStringLiteral("insert into tb_khb (zdjh, khbh, khmc, lxr, bzsm, czy, drq, gsmc, gsdh, gsdz) values "
                            "('甘A001_1', 'K01', '兰州宏达', '王经理', :bzsm, '管理员', :drq, :gsmc, :gsdh, :gsdz)"))
        .bind("bzsm", QStringLiteral("账期：2026-05-01 到 2026-07-31"))
        .bind("drq", QDate(2026, 8, 1))
        .bind("gsmc", QStringLiteral("捷垣物流有限公司"))
        .bind("gsdh", QStringLiteral("0571-88886666"))
        .bind("gsdz", QStringLiteral("杭州市滨江区"))
        .exec();
    tx.commit();
    const ReportDocument doc = Reports::prepare(QStringLiteral("sdgck2w_dz"));
    ASSERT_GE(doc.pageCount(), 2);
    expectNothingCut(doc, "sdgck2w_dz");
    EXPECT_EQ(doc.tableHeader, QStringList({"日期", "车牌号码", "发车地点", "到达地点", "运费金额", "收款金额", "欠款", "余款", "备注说明"}));
    EXPECT_EQ(doc.tableRows.size(), lines);
    EXPECT_EQ(doc.tableRows[0].value(2), QStringLiteral("北京市朝阳区建国路88号"));
    EXPECT_EQ(doc.tableRows[6].value(8), kLongNote);
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList t = doc.pages[p].texts();
        EXPECT_EQ(t.count(QStringLiteral("发车地点")), 1) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("兰州宏达"))) << p;   // whose statement it is
    }
    const QStringList last = doc.pages.last().texts();
    EXPECT_TRUE(last.contains(QStringLiteral("2026-07-10")));   // the last line keeps with the signature block
    EXPECT_TRUE(last.contains(QStringLiteral("客户确认（签章）：")));
}

// The summary forms: every plate continued in the next column or page under its
// "车牌号：" and headings, no heading alone at a column's foot, the grand total with the
// last lines; the expense summary in one column, the income and profit forms in two.
TEST_F(ReportTest, GroupedSummaryGroupsCarryOn) {
    CompanyName = QStringLiteral("捷垣运输");
    QStringList parts;
    for (int plate = 0; plate < 23; ++plate)
        for (int c = 0; c < 2 + plate % 9; ++c)
            parts << QStringLiteral("select 'P%1' as cphm, 'P%1%2' as fylb, %3 as expr1001")
                         .arg(plate, 2, 10, QLatin1Char('0'))
                         .arg(c % 3 == 2 ? QStringLiteral("其他费用（含高速公路通行费、停车费及装卸搬运费）%1").arg(c)
                                         : QStringLiteral("类别%1").arg(c))
                         .arg(c + 1);
    const Query q = localRows(parts, QStringLiteral(" order by cphm, fylb"));
    for (const int columns : {1, 2}) {
        const ReportDocument doc = feeSummary(q, columns);
        ASSERT_GE(doc.pageCount(), 2) << columns;
        expectNothingCut(doc, columns == 1 ? "summary" : "summary in two columns");
        const double mid = doc.page.marginLeft + doc.page.contentWidth() / 2;
        bool right = false;
        for (int p = 0; p < doc.pageCount(); ++p) {
            const QList<QPair<double, double>> cols =
                columns == 1 ? QList<QPair<double, double>>{{0, 1000}} : QList<QPair<double, double>>{{0, mid}, {mid, 1000}};
            for (const auto& [l, r] : cols) {
                const QString where = QStringLiteral("%1 columns page %2 x %3").arg(columns).arg(p + 1).arg(l);
                auto items = column(doc.pages[p], l, r);
                // The page header spans the page: only what lies below it belongs to a column.
                items.erase(std::remove_if(items.begin(), items.end(), [](const PageItem* i) { return i->rect.top() < 40; }),
                            items.end());
                const double left = l > 0 ? mid + 4 : doc.page.marginLeft;   // half the gap of 8 mm
                expectGroupedColumn(items, left, QStringLiteral("车牌号："), QStringLiteral("费用类别"), QStringLiteral("P"), 0, where);
                right |= l > 0 && !items.isEmpty();
            }
        }
        EXPECT_EQ(right, columns == 2);
        // The grand total shares its page with the last plate's lines and subtotal.
        const QStringList last = doc.pages.last().texts();
        ASSERT_TRUE(last.contains(QStringLiteral("  总金额："))) << columns;
        EXPECT_TRUE(last.contains(QStringLiteral("小计金额："))) << columns;
        EXPECT_TRUE(std::any_of(last.begin(), last.end(), [](const QString& s) { return s.startsWith(QStringLiteral("P22")); }));
    }
}

// The leave statistics: times print whole on one line, long remarks wrap, the column
// titles head every page.
TEST_F(ReportTest, LeaveStatisticsPrintsTimesWhole) {
    CompanyName = QStringLiteral("捷垣运输");
    QStringList parts;
    for (int i = 0; i < 60; ++i)
        parts << QStringLiteral("select '%1' as cphm, '欧阳明轩' as Jsrxm, '病假' as Sjmc, '2026-07-25 13:00:00' as Kssj, "
                                "'2026-10-30 09:00:00' as Jssj, '是' as wjbz, '%2' as bz")
                     .arg(i % 2 ? QStringLiteral("甘A%1").arg(10000 + i) : QStringLiteral("冀A·D%1挂").arg(10000 + i))
                     .arg(i % 3 ? QStringLiteral("腰椎间盘突出住院治疗，需提供医院证明及复查报告") : QString());
    const ReportDocument doc = FixedForms::prepare(FixedForms::leaveStatistics(), localRows(parts), Reports::context());
    ASSERT_GE(doc.pageCount(), 2);
    expectNothingCut(doc, "leave");
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList t = doc.pages[p].texts();
        EXPECT_TRUE(t.contains(QStringLiteral("起始时间"))) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("2026-07-25 13:00:00"))) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("2026-10-30 9:00:00"))) << p;   // as the list shows it
    }
    // Plates print whole, a trailer's with its last character.
    EXPECT_TRUE(doc.pages.first().texts().contains(QStringLiteral("冀A·D10000挂")));
    expectApartAndWhole(doc, "leave");
    EXPECT_TRUE(doc.pages.last().texts().contains(QStringLiteral("打印日期:")));
}

// The transport sheet and the dispatch sheet: long names, addresses and notes wrap in
// their boxes, which grow and push what is below them down, at most to the foot of the page.
TEST_F(ReportTest, SheetsKeepLongTextsWhole) {
    fillTransportSheet(QStringLiteral("YS1"), 30);
    Query(kLocalDb).sql(QStringLiteral("update tb_mxb set zdjh = 'YS1_1', spmc = :s || spmc, bzsm = :b"))
        .bind("s", kLongPlace).bind("b", kLongNote).exec();
    Query(kLocalDb).sql(QStringLiteral("delete from tb_khb where zdjh <> 'YS1_1'")).exec();
    Query(kLocalDb).sql(QStringLiteral("update tb_khb set khdz = :a, bzsm = :b")).bind("a", kLongPlace + kLongPlace + kLongPlace)
        .bind("b", kLongNote).exec();
    const ReportDocument sheet = Reports::prepare(QStringLiteral("sdg"));
    ASSERT_GE(sheet.pageCount(), 2);
    expectNothingCut(sheet, "sdg");
    for (const ReportPage& p : sheet.pages) EXPECT_EQ(itemsWithText(p, QStringLiteral("货物名称")).size(), 1);
    EXPECT_TRUE(sheet.pages.last().texts().contains(QStringLiteral("驾驶员签字：")));

    Query(kLocalDb)
        .sql(QStringLiteral("insert into x_ccdyb (cphm, ccsj, hcsj, ycbm, ycr, jsy, ccyy, toaddr, ccbz, qtsm, drq, czy, djh, gsmc) "
                            "values ('甘A1', '2026-07-25 13:00:00', '2026-07-26 09:00:00', '运营部', '李四', '张三', :yy, :to, "
                            ":bz, :sm, :drq, '管理员', 'CC001', '捷垣物流有限公司')"))
        .bind("yy", kLongNote + kLongNote + kLongNote)
        .bind("to", kLongPlace + kLongPlace)
        .bind("bz", (kLongNote + kLongNote) .repeated(3))
        .bind("sm", kLongNote.repeated(80))   // more than a page holds
        .bind("drq", QDate(2026, 7, 25))
        .exec();
    const ReportDocument dispatch = Reports::prepare(QStringLiteral("st"));
    ASSERT_EQ(dispatch.pageCount(), 1);
    expectNothingCut(dispatch, "st");
    // A text longer than the page holds grows its box to the foot of the page and ends with "…".
    const QStringList texts = dispatch.pages[0].texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.endsWith(QChar(0x2026)); }));
    EXPECT_TRUE(texts.contains(QStringLiteral("审批：")));
    // The boxes below a grown one moved down: none overlaps another.
    auto items = column(dispatch.pages[0], 0, 1000);
    items.erase(std::remove_if(items.begin(), items.end(), [&](const PageItem* i) { return i->rect.top() > 297 - 12 - 8 - 1e-6; }),
                items.end());   // the page footer
    for (const PageItem* a : items)
        for (const PageItem* b : items)
            if (a != b && a->rect.intersects(b->rect)) {
                const QRectF both = a->rect.intersected(b->rect);
                EXPECT_LT(std::min(both.width(), both.height()), 0.01) << a->text.toStdString() << " / " << b->text.toStdString();
            }
}

// Where a text breaks: after a blank or a phrase's mark first, between Chinese characters
// else, never inside a figure with its unit or before a closing mark; a word wider than
// the box breaks where it must. Every line fits the box.
TEST(ReportText, LineBreaks) {
    const ReportFont font{QStringLiteral("Noto Sans CJK SC"), 10, false, false};
    struct Case {
        const char* text;
        double width;
        QStringList lines;
    };
    const Case cases[] = {
        {"2026-07-25 13:00:00", 37, {"2026-07-25 13:00:00"}},
        {"2026-07-25 13:00:00", 25, {"2026-07-25", "13:00:00"}},
        {"张三(430元),李四(430元),王五(430元)", 36, {"张三(430元),", "李四(430元),", "王五(430元)"}},
        {"北京市朝阳区建国路88号", 30, {"北京市朝阳区建", "国路88号"}},
        {"日期：", 12, {"日期："}},
        {"甲乙丙丁。", 16, {"甲乙丙", "丁。"}},
        {"1234567890123456789012345", 30, {"12345678901234", "56789012345"}},
        {"第一行\n第二行", 100, {"第一行", "第二行"}},
    };
    for (const Case& c : cases) {
        const QStringList lines = ReportText::lines(QString::fromUtf8(c.text), font, c.width);
        EXPECT_EQ(lines, c.lines) << c.text;
        PageItem item;
        item.rect = QRectF(0, 0, c.width, 100);
        item.font = font;
        item.text = lines.join(QLatin1Char('\n'));
        EXPECT_TRUE(ReportText::fits(item)) << c.text;
    }
    // A two-character name is never split between lines, whatever the width of the box.
    const QString drivers = QStringLiteral("阿卜杜热合曼(300元),李四(300元),王五(300元)");
    for (double w = 10; w <= 40; w += 0.5) {
        const QStringList lines = ReportText::lines(drivers, font, w);
        EXPECT_EQ(lines.join(QString()), drivers) << w;
        for (const QString& l : lines) {
            EXPECT_FALSE(l.endsWith(u'李') || l.endsWith(u'王')) << w << " mm: " << lines.join(u'|').toStdString();
        }
    }
}

namespace {

// Hostile data: the longest names, places and notes a clerk types.
const QString kCompany41 = QStringLiteral("甘肃省兰州市城关区第一运输车队有限公司长途货运分公司第三运输部车队调度部");
const QString kCustomer45 = QStringLiteral("兰州宏达国际物流供应链管理有限公司城关区东岗西路分公司第二业务部客户服务中心");
const QString kAddress50 = QStringLiteral("甘肃省兰州市城关区东岗西路街道办事处天水南路二百二十二号兰州国际物流园区三号仓库东门装卸");
const QString kNote200 = QStringLiteral("货物已按合同约定数量装车，途中如遇雨雪天气须加盖篷布，到达后由收货人当场清点签收，"
                                        "如有短少或破损须在回单上注明并拍照留存，运费按月结算，请于次月十日前付清，逾期按日万分之五收取滞纳金。")
                             .repeated(2).left(200);
const QString kDriver40 = QStringLiteral("买买提·艾力·阿不都热合曼·穆罕默德·伊斯梅尔·库尔班江·热西提·阿卜杜拉,李四");
const QString kAmount = QStringLiteral("98765432109.98");   // the largest amounts the money range allows

// Where the text of an item is inked: its lines at their widths, placed in the box as the
// painter places them.
QRectF inkRect(const PageItem& i) {
    const QStringList lines = i.text.split(QLatin1Char('\n'));
    double w = 0;
    for (const QString& l : lines) w = std::max(w, ReportText::width(l, i.font));
    const double h = lines.size() * ReportText::lineHeight(i.font);
    const double pad = ReportText::kTextPad;
    double x = i.rect.left() + pad;
    if (i.align & Qt::AlignRight) x = i.rect.right() - pad - w;
    else if (i.align & Qt::AlignHCenter) x = i.rect.center().x() - w / 2;
    double y = i.rect.center().y() - h / 2;
    if (i.align & Qt::AlignTop) y = i.rect.top();
    else if (i.align & Qt::AlignBottom) y = i.rect.bottom() - h;
    return QRectF(x, y, w, h);
}

// Nothing prints over anything: the inked texts of a page are apart, and no figure, date or
// number is broken across lines.
void expectApartAndWhole(const ReportDocument& doc, const char* what) {
    for (int p = 0; p < doc.pageCount(); ++p) {
        QList<const PageItem*> texts;
        for (const PageItem& i : doc.pages[p].items)
            if (i.kind == PageItem::Kind::Text && !i.text.trimmed().isEmpty()) texts.append(&i);
        for (qsizetype a = 0; a < texts.size(); ++a) {
            const QRectF ra = inkRect(*texts[a]);
            EXPECT_FALSE(texts[a]->text.contains(QLatin1Char('\n')) &&
                         ReportText::isFigure(QString(texts[a]->text).remove(QLatin1Char('\n'))))
                << what << " page " << p + 1 << ": broken " << texts[a]->text.toStdString();
            for (qsizetype b = a + 1; b < texts.size(); ++b) {
                const QRectF both = ra.intersected(inkRect(*texts[b]));
                EXPECT_FALSE(both.width() > 0.05 && both.height() > 0.05)
                    << what << " page " << p + 1 << ": " << texts[a]->text.toStdString() << " over "
                    << texts[b]->text.toStdString();
            }
        }
    }
}

// The lines of a page: text items starting with `prefix`.
int linesOn(const ReportPage& page, const QString& prefix) {
    int n = 0;
    for (const QString& t : page.texts()) n += t.startsWith(prefix) ? 1 : 0;
    return n;
}

}  // namespace

// The transport sheet with the longest texts: the driver grows its box and moves the sheet
// page number down, the largest amounts print whole, and the totals block always shares
// its page with the sheet's last lines.
TEST_F(ReportTest, TransportSheetHostileData) {
    settings().s_gsmc = kCompany41;
    for (int lines = 18; lines <= 30; ++lines) {
        fillTransportSheet(QStringLiteral("YS20240301001"), lines);
        Query(kLocalDb).sql(QStringLiteral("update tb_mxb set zdjh = 'YS20240301001_1'")).exec();
        Query(kLocalDb).sql(QStringLiteral("delete from tb_khb where zdjh <> 'YS20240301001_1'")).exec();
        for (int i = 1; i <= lines; ++i)
            Query(kLocalDb).sql(QStringLiteral("update tb_mxb set bzsm = :b, sl = :sl where spmc = :s"))
                .bind("b", i % 3 == 0 ? kNote200.left(100) : QString())
                .bind("sl", i % 5 == 0 ? kAmount : QStringLiteral("12.00"))
                .bind("s", QStringLiteral("钢材%1号").arg(i))
                .exec();
        Query(kLocalDb)
            .sql(QStringLiteral("update tb_khb set gsmc = :g, khmc = :k, khdz = :a, fcdz = :a, jsyxm = :d, bzsm = :n, "
                                "yfje = :m, zsl = :m, khdh = '0931-88886666-8012'"))
            .bind("g", kCompany41).bind("k", kCustomer45).bind("a", kAddress50).bind("d", kDriver40)
            .bind("n", kNote200).bind("m", kAmount)
            .exec();
        const ReportDocument doc = Reports::prepare(QStringLiteral("sdg"));
        const std::string what = "sdg " + std::to_string(lines);
        expectNothingCut(doc, what.c_str());
        expectApartAndWhole(doc, what.c_str());
        int printed = 0;
        for (const ReportPage& p : doc.pages) {
            printed += linesOn(p, QStringLiteral("钢材"));
            if (p.texts().contains(QStringLiteral("运费金额："))) {
                EXPECT_GT(linesOn(p, QStringLiteral("钢材")), 0) << what;
            }
        }
        EXPECT_EQ(printed, lines);
        EXPECT_TRUE(doc.allText().contains(QStringLiteral("0931-88886666-8012")));
    }
}

// The statement with the longest texts and the largest amounts: nothing over anything, the
// amounts and the phone whole, the title not leaving a character alone; with ordinary
// places a landscape page holds at least 15 lines.
TEST_F(ReportTest, StatementHostileDataAndLinesPerPage) {
    auto fill = [&](const QString& place, const QString& note, int lines) {
        Transaction tx(kLocalDb);
        Query(kLocalDb).sql(QStringLiteral("delete from tb_khb")).exec();
        Query(kLocalDb).sql(QStringLiteral("delete from tb_mxb")).exec();
        for (int i = 1; i <= lines; ++i) {
            const bool total = i == lines, sub = !total && i % 20 == 0;
            Query(kLocalDb)
                .sql(QStringLiteral("insert into tb_mxb (zdjh, strdrq, ddbh, khbh, khmc, spmc, xhgg, dw, ddje, yfkje, qkje, "
                                    "ye, bzsm, ixh) values ('甘A001_1', :strdrq, :ddbh, 'K01', :khmc, :spmc, :xhgg, '', "
                                    ":ddje, :yfkje, :qkje, :ye, :bzsm, :ixh)"))
                .bind("strdrq", total ? QStringLiteral("总计") : sub ? QStringLiteral("小计")
                                                                     : QDate(2026, 5, 1).addDays(i).toString(Qt::ISODate))
                .bind("ddbh", QStringLiteral("甘A%1").arg(10000 + i))
                .bind("khmc", kCustomer45)
                .bind("spmc", place)
                .bind("xhgg", place)
                .bind("ddje", kAmount)
                .bind("yfkje", kAmount)
                .bind("qkje", QStringLiteral("-") + kAmount)
                .bind("ye", kAmount)
                .bind("bzsm", i % 4 == 0 ? note : QString())
                .bind("ixh", i)
                .exec();
        }
        Query(kLocalDb)
            .sql(QStringLiteral("insert into tb_khb (zdjh, khbh, khmc, lxr, lxdh, bzsm, czy, drq, gsmc, gsdh, gsdz) values "
                                "('甘A001_1', 'K01', :k, '王经理', '0931-88886666-8012', :bzsm, '管理员', :drq, :gsmc, "
                                "'0931-88886666-8012', :gsdz)"))
            .bind("k", kCustomer45)
            .bind("bzsm", QStringLiteral("账期：2026-05-01 到 2026-07-31"))
            .bind("drq", QDate(2026, 8, 1))
            .bind("gsmc", kCompany41)
            .bind("gsdz", kAddress50)
            .exec();
        tx.commit();
    };
    fill(kAddress50, kNote200, 67);
    const ReportDocument hostile = Reports::prepare(QStringLiteral("sdgck2w_dz"));
    expectNothingCut(hostile, "statement");
    expectApartAndWhole(hostile, "statement");
    EXPECT_EQ(hostile.tableRows.size(), 67);
    for (const ReportPage& p : hostile.pages)
        for (const PageItem& i : p.items) {
            if (!i.text.contains(kCompany41.left(6))) continue;
            for (const QString& l : i.text.split(QLatin1Char('\n'))) EXPECT_GT(l.size(), 1) << i.text.toStdString();
        }
    EXPECT_TRUE(hostile.pages.last().texts().contains(QStringLiteral("客户确认（签章）：")));
    EXPECT_TRUE(hostile.pages.last().texts().contains(QStringLiteral("总计")));

    fill(QStringLiteral("天津港散货物流中心12号库"), QStringLiteral("客户付款，月底对账"), 67);
    const ReportDocument ordinary = Reports::prepare(QStringLiteral("sdgck2w_dz"));
    expectApartAndWhole(ordinary, "ordinary statement");
    // Full pages hold at least 15 lines; the last lines that go over with 总计 and the
    // signatures take theirs from the page before.
    const int n = ordinary.pageCount();
    for (int p = 0; p + 2 < n; ++p)
        EXPECT_GE(linesOn(ordinary.pages[p], QStringLiteral("甘A1")), 15) << "page " << p + 1;
    ASSERT_GE(n, 2);
    EXPECT_GE(linesOn(ordinary.pages[n - 2], QStringLiteral("甘A1")) + linesOn(ordinary.pages[n - 1], QStringLiteral("甘A1")) - 1, 15);
}

// A driver named in Uyghur: his name breaks between words only, its lines come in reading
// order, and each line is drawn with the joined glyphs of its letters, right to left.
TEST_F(ReportTest, UyghurNamesPrintShapedInWholeWords) {
    const QString name = QStringLiteral("مۇھەممەتئىمىن ئابدۇرەھىم تۇرسۇنباي نىيازئەلى ئابلىكىم");
    const QStringList words = name.split(u' ');
    const ReportFont font{QStringLiteral("Noto Sans CJK SC"), 10};
    for (double w = 30; w <= 90; w += 3.5) {
        const QStringList ls = ReportText::lines(name, font, w);
        EXPECT_EQ(ls.join(u' '), name) << w << " mm";
        for (const QString& l : ls) EXPECT_LE(ReportText::width(l, font), w - 2 * ReportText::kTextPad + 1e-6) << w << " mm";
    }
    // Printed on the transport sheet (驾驶员) and the dispatch sheet (用车人, 驾驶员).
    fillTransportSheet(QStringLiteral("新A001"), 3);
    Query(kLocalDb).sql(QStringLiteral("update tb_khb set jsyxm = :n")).bind("n", name).exec();
    Query(kLocalDb)
        .sql(QStringLiteral("insert into x_ccdyb (cphm, ccsj, ycr, jsy, djh, gsmc) values ('新A1', '2026-07-25 13:00:00', "
                            ":n, :n, 'CC001', '哈密运输')"))
        .bind("n", name)
        .exec();
    for (const char* report : {"sdg", "st"}) {
        const ReportDocument doc = Reports::prepare(QString::fromLatin1(report));
        expectNothingCut(doc, report);
        int found = 0;
        for (const PageItem& i : doc.pages[0].items) {
            if (i.kind != PageItem::Kind::Text || !i.text.contains(words[0])) continue;
            ++found;
            EXPECT_EQ(QString(i.text).replace(u'\n', u' '), name) << report;
            const QList<QGlyphRun> runs = ReportRender::shapedGlyphs(i, 10, nullptr);
            ASSERT_FALSE(runs.isEmpty()) << report;
            QSet<quint32> isolated;   // the glyphs of the letters standing alone
            for (const quint32 g : runs[0].rawFont().glyphIndexesForString(name)) isolated.insert(g);
            int joined = 0, glyphs = 0;
            for (const QGlyphRun& run : runs) {
                EXPECT_TRUE(run.isRightToLeft()) << report;
                for (const quint32 g : run.glyphIndexes()) {
                    ++glyphs;
                    joined += isolated.contains(g) ? 0 : 1;
                }
            }
            // Most letters of a word join their neighbours: their glyphs are other than alone.
            EXPECT_GT(joined, glyphs / 2) << report;
        }
        EXPECT_GT(found, 0) << report;
    }
}

// Columns give wrapping texts the width the others can spare: with long names the pay slip
// holds at least 15 trips a page, the statement 15 lines, the leave statistics 20 rows.
TEST_F(ReportTest, LongNamesKeepThePageFloors) {
    const QString uyghur40 = QStringLiteral("مۇھەممەتئىمىن ئابدۇرەھىم تۇرسۇنباي نىياز");
    const QString name20 = QStringLiteral("阿卜杜热合曼·买买提·艾力·库尔班江");
    const QString customer60 = QStringLiteral("新疆维吾尔自治区哈密市伊州区天山北路煤炭物流园区第二运输车队有限责任公司客户服务中心第三业务部煤炭销售科");
    auto expectFloor = [](const ReportDocument& doc, const QString& prefix, int floor, const char* what) {
        ASSERT_GE(doc.pageCount(), 2) << what;
        expectNothingCut(doc, what);
        expectApartAndWhole(doc, what);
        for (int p = 0; p + 1 < doc.pageCount(); ++p)
            EXPECT_GE(linesOn(doc.pages[p], prefix), floor) << what << " page " << p + 1;
    };
    // The pay slip: 200 trips over three months, each with the trip's drivers and their pay.
    QStringList days;
    QList<QStringList> items;
    for (int i = 0; i < 200; ++i) {
        const QString day = QDate(2026, 9, 1).addDays(i * 92 / 200).toString(Qt::ISODate);
        if (days.isEmpty() || days.last() != day) days << day;
        items << QStringList{day, QStringLiteral("新M%1").arg(10000 + i), QStringLiteral("1720.00"), QStringLiteral("300.00")};
    }
    fillThreeLevel(uyghur40, days, items);
    Query(kLocalDb).sql(QStringLiteral("update items set bzsm = :b, xhgg = '原煤', dw = '吨', sl = '32.5', dj = '52.92'"))
        .bind("b", uyghur40 + QStringLiteral(",李四(600元)")).exec();
    expectFloor(Reports::prepare(QStringLiteral("104")), QStringLiteral("新M1"), 15, "pay slip");

    // The statement of a customer with a 60-character name in the customer number's box.
    {
        Transaction tx(kLocalDb);
        for (int i = 1; i <= 60; ++i)
            Query(kLocalDb)
                .sql(QStringLiteral("insert into tb_mxb (zdjh, strdrq, ddbh, khbh, khmc, spmc, xhgg, ddje, ye, ixh) values "
                                    "('新M001_1', :d, :b, :k, :k, '哈密', '乌鲁木齐', '1250.50', '191611.54', :i)"))
                .bind("d", QDate(2026, 9, 1).addDays(i).toString(Qt::ISODate))
                .bind("b", QStringLiteral("新M%1").arg(10000 + i))
                .bind("k", customer60)
                .bind("i", i)
                .exec();
        Query(kLocalDb)
            .sql(QStringLiteral("insert into tb_khb (zdjh, khbh, khmc, lxr, bzsm, czy, drq, gsmc) values "
                                "('新M001_1', :k, :k, '王经理', '账期：2026-09-01 到 2026-12-18', '管理员', :drq, '哈密运输')"))
            .bind("k", customer60)
            .bind("drq", QDate(2026, 12, 18))
            .exec();
        tx.commit();
    }
    expectFloor(Reports::prepare(QStringLiteral("sdgck2w_dz")), QStringLiteral("新M1"), 15, "statement");

    // The leave statistics: 300 leaves of drivers with 20-character names.
    CompanyName = kCompany41;
    QStringList parts;
    for (int i = 0; i < 300; ++i)
        parts << QStringLiteral("select '甘A%1' as cphm, '%2' as Jsrxm, '事假' as Sjmc, '2026-07-25 13:00:00' as Kssj, "
                                "'2026-07-26 09:00:00' as Jssj, '是' as wjbz, '' as bz")
                     .arg(10000 + i)
                     .arg(i % 2 ? name20 : uyghur40);
    expectFloor(FixedForms::prepare(FixedForms::leaveStatistics(), localRows(parts), Reports::context()), QStringLiteral("甘A1"), 20, "leave");
}

// The statement's totals: whatever number of lines puts 总计 at the top of a page, it goes
// there with at least the line before it and the signatures; no 小计 opens a page either.
TEST_F(ReportTest, StatementTotalsNeverOpenAPage) {
    for (int lines = 28; lines <= 44; ++lines) {
        Transaction tx(kLocalDb);
        Query(kLocalDb).sql(QStringLiteral("delete from tb_khb")).exec();
        Query(kLocalDb).sql(QStringLiteral("delete from tb_mxb")).exec();
        for (int i = 1; i <= lines; ++i) {
            const bool total = i == lines, sub = i == lines - 1 || i % 12 == 0;
            Query(kLocalDb)
                .sql(QStringLiteral("insert into tb_mxb (zdjh, strdrq, ddbh, khbh, khmc, spmc, xhgg, ddje, yfkje, ye, ixh) "
                                    "values ('甘A001_1', :strdrq, :ddbh, 'K01', '哈密煤业', '哈密', '乌鲁木齐', :ddje, "
                                    ":yfkje, :ye, :ixh)"))
                .bind("strdrq", total ? QStringLiteral("总计") : sub ? QStringLiteral("小计")
                                                                     : QDate(2026, 9, 1).addDays(i).toString(Qt::ISODate))
                .bind("ddbh", total || sub ? QString() : QStringLiteral("新M%1").arg(10000 + i))
                .bind("ddje", QStringLiteral("987901933.47"))
                .bind("yfkje", QStringLiteral("0.01"))
                .bind("ye", QStringLiteral("191611.54"))
                .bind("ixh", i)
                .exec();
        }
        Query(kLocalDb)
            .sql(QStringLiteral("insert into tb_khb (zdjh, khbh, khmc, bzsm, czy, drq, gsmc) values "
                                "('甘A001_1', 'K01', '哈密煤业', '账期：2026-09-01 到 2026-12-18', '管理员', :drq, '哈密运输')"))
            .bind("drq", QDate(2026, 12, 18))
            .exec();
        tx.commit();
        const ReportDocument doc = Reports::prepare(QStringLiteral("sdgck2w_dz"));
        const std::string what = "statement of " + std::to_string(lines) + " lines";
        EXPECT_EQ(doc.tableRows.size(), lines) << what;
        for (int p = 0; p < doc.pageCount(); ++p) {
            const QStringList texts = doc.pages[p].texts();
            auto at = [&](const QString& t) {
                const qsizetype k = texts.indexOf(t);
                return k < 0 ? texts.size() : k;
            };
            const qsizetype firstTotal = std::min(at(QStringLiteral("小计")), at(QStringLiteral("总计")));
            if (firstTotal == texts.size()) continue;
            bool lineBefore = false;
            for (qsizetype k = 0; k < firstTotal; ++k) lineBefore |= texts[k].startsWith(QStringLiteral("新M"));
            EXPECT_TRUE(lineBefore) << what << ", page " << p + 1 << ": a total opens the page";
        }
        EXPECT_TRUE(doc.pages.last().texts().contains(QStringLiteral("总计"))) << what;
        EXPECT_TRUE(doc.pages.last().texts().contains(QStringLiteral("客户确认（签章）："))) << what;
    }
}

// The pay slip and the expense detail with days of one line falling at every place of a
// page: no day heading ends a page without its line, no subtotal opens one.
TEST_F(ReportTest, ThreeLevelHeadingsNeverAloneAtTheFoot) {
    for (int shift = 0; shift < 6; ++shift) {
        QStringList days;
        QList<QStringList> items;
        for (int d = 0; d < 40; ++d) {
            const QString day = QDate(2026, 11, 1).addDays(d).toString(Qt::ISODate);
            days << day;
            for (int k = 0; k < 1 + (d + shift) % 3 / 2; ++k)
                items << QStringList{day, day + QStringLiteral("货物") + (d % 4 == shift % 4 ? kAddress50 : QString()),
                                     kAmount, QStringLiteral("430.00")};
        }
        fillThreeLevel(kDriver40, days, items);
        Query(kLocalDb).sql(QStringLiteral("update customer set company = :c")).bind("c", kCompany41).exec();
        for (const char* report : {"104", "105"}) {
            const ReportDocument doc = Reports::prepare(QString::fromLatin1(report));
            const std::string what = std::string(report) + " shift " + std::to_string(shift);
            expectNothingCut(doc, what.c_str());
            expectApartAndWhole(doc, what.c_str());
            for (int p = 0; p < doc.pageCount(); ++p) {
                const QList<const PageItem*> items = column(doc.pages[p], 0, 1000);
                // The last day heading of the page has a line of that day below it.
                const PageItem* heading = nullptr;
                bool lineAfter = false;
                for (const PageItem* i : items) {
                    if (i->text == QStringLiteral("日期：")) {
                        heading = i;
                        lineAfter = false;
                    } else if (heading && i->text.startsWith(QStringLiteral("2026-")) && i->text.contains(QStringLiteral("货"))) {
                        lineAfter = true;
                    }
                }
                if (heading) {
                    EXPECT_TRUE(lineAfter) << what << " page " << p + 1 << ": day heading alone at the foot";
                }
                if (p > 0 && !items.isEmpty()) {
                    // Nothing of a day's totals opens a page before a line.
                    for (const PageItem* i : items) {
                        if (i->text.contains(QStringLiteral("货"))) break;
                        EXPECT_NE(i->text, QStringLiteral("当日小计：")) << what << " page " << p + 1;
                    }
                }
            }
        }
    }
}

// The summary forms with plates of one line at every place of a column: no plate heading
// ends a column without a line under it, and amounts print whole.
TEST_F(ReportTest, GroupedSummaryHeadingsNeverAloneAtTheFoot) {
    CompanyName = kCompany41;
    for (int shift = 0; shift < 4; ++shift) {
        QStringList parts;
        for (int plate = 0; plate < 40; ++plate)
            for (int c = 0; c < 1 + (plate + shift) % 4 / 3; ++c)
                parts << QStringLiteral("select 'P%1' as cphm, 'P%1%2' as fylb, %3 as expr1001")
                             .arg(plate, 2, 10, QLatin1Char('0'))
                             .arg(plate % 5 == shift ? kAddress50 : QStringLiteral("类别%1").arg(c))
                             .arg(kAmount);
        const Query q = localRows(parts, QStringLiteral(" order by cphm, fylb"));
        for (const int columns : {1, 2}) {
            const ReportDocument doc = feeSummary(q, columns);
            const std::string what = "summary " + std::to_string(columns) + " shift " + std::to_string(shift);
            expectNothingCut(doc, what.c_str());
            expectApartAndWhole(doc, what.c_str());
            const double mid = doc.page.marginLeft + doc.page.contentWidth() / 2;
            for (int p = 0; p < doc.pageCount(); ++p) {
                const QList<QPair<double, double>> cols =
                    columns == 1 ? QList<QPair<double, double>>{{0, 1000}} : QList<QPair<double, double>>{{0, mid}, {mid, 1000}};
                for (const auto& [l, r] : cols) {
                    auto items = column(doc.pages[p], l, r);
                    items.erase(std::remove_if(items.begin(), items.end(), [](const PageItem* i) { return i->rect.top() < 40; }),
                                items.end());
                    const double left = l > 0 ? mid + 4 : doc.page.marginLeft;
                    expectGroupedColumn(items, left, QStringLiteral("车牌号："), QStringLiteral("费用类别"), QStringLiteral("P"), 0,
                                        QString::fromStdString(what) + QStringLiteral(" page %1").arg(p + 1));
                }
            }
        }
    }
}

// The leave statistics: ordinary rows fill at least 20 a page; a 40-character driver and a
// long remark print apart from everything else.
TEST_F(ReportTest, LeaveStatisticsRowsPerPage) {
    CompanyName = kCompany41;
    for (const bool hostile : {false, true}) {
        QStringList parts;
        for (int i = 0; i < 70; ++i)
            parts << QStringLiteral("select '甘A%1' as cphm, '%2' as Jsrxm, '病假' as Sjmc, '2026-07-25 13:00:00' as Kssj, "
                                    "'2026-10-30 09:00:00' as Jssj, '是' as wjbz, '%3' as bz")
                         .arg(10000 + i)
                         .arg(hostile ? kDriver40 : QStringLiteral("欧阳明轩"))
                         .arg(hostile ? kNote200 : i % 3 ? QStringLiteral("腰椎间盘突出住院治疗，需提供医院证明及复查报告") : QString());
        const ReportDocument doc = FixedForms::prepare(FixedForms::leaveStatistics(), localRows(parts), Reports::context());
        expectNothingCut(doc, hostile ? "leave hostile" : "leave");
        expectApartAndWhole(doc, hostile ? "leave hostile" : "leave");
        if (!hostile) {
            for (int p = 0; p + 1 < doc.pageCount(); ++p) {
                EXPECT_GE(linesOn(doc.pages[p], QStringLiteral("甘A1")), 20) << p + 1;
            }
        }
    }
}
