#include "reportfixture.h"

#include "core/query.h"
#include "core/report/reporttemplate.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>

void ReportTest::SetUp() {
    DbTest::SetUp();   // a program folder without templates: the reports print the program's own
    settings().s_gsmc = QStringLiteral("捷垣物流有限公司");
    settings().s_gsdh = QStringLiteral("0571-88886666");
    settings().s_gsdz = QStringLiteral("杭州市滨江区");
}

void ReportTest::fillTransportSheet(const QString& djh, int lines) {
    Transaction tx(kLocalDb);
    Query(kLocalDb).sql(QStringLiteral("delete from tb_khb")).exec();
    Query(kLocalDb).sql(QStringLiteral("delete from tb_mxb")).exec();
    const int sheets = std::max(1, (lines + 9) / 10);
    for (int i = 0; i < lines; ++i) {
        Query(kLocalDb)
            .sql(QStringLiteral("insert into tb_mxb (djh, zdjh, bzsm, spmc, xhgg, dw, sl) "
                                "values (:djh, :zdjh, :bzsm, :spmc, :xhgg, :dw, :sl)"))
            .bind("djh", djh)
            .bind("zdjh", QStringLiteral("%1_%2").arg(djh).arg(i / 10 + 1))
            .bind("bzsm", QString())
            .bind("spmc", QStringLiteral("钢材%1号").arg(i + 1))
            .bind("xhgg", QStringLiteral("Φ12"))
            .bind("dw", QStringLiteral("吨"))
            .bind("sl", QStringLiteral("%1.00").arg(i + 1))
            .exec();
    }
    for (int s = 1; s <= sheets; ++s) {
        Query(kLocalDb)
            .sql(QStringLiteral("insert into tb_khb (djh, zdjh, khmc, khdz, khdh, jsyxm, fcsj, fcdz, yfje, zsl, "
                                "bzsm, cphm, jsr, gsmc, gsdh, gsdz) values (:djh, :zdjh, :khmc, :khdz, :khdh, "
                                ":jsyxm, :fcsj, :fcdz, :yfje, :zsl, :bzsm, :cphm, :jsr, :gsmc, :gsdh, :gsdz)"))
            .bind("djh", djh)
            .bind("zdjh", QStringLiteral("%1_%2").arg(djh).arg(s))
            .bind("khmc", QStringLiteral("宁波港务集团"))
            .bind("khdz", QStringLiteral("宁波市北仑区"))
            .bind("khdh", QStringLiteral("0574-12345678"))
            .bind("jsyxm", QStringLiteral("张三,李四"))
            .bind("fcsj", QStringLiteral("2024-03-01 08:30:00"))
            .bind("fcdz", QStringLiteral("杭州仓库"))
            .bind("yfje", QStringLiteral("3500.00"))
            .bind("zsl", QStringLiteral("78.00"))
            .bind("bzsm", QStringLiteral("小心轻放"))
            .bind("cphm", QStringLiteral("浙A12345"))
            .bind("jsr", QStringLiteral("王经理"))
            .bind("gsmc", Settings().s_gsmc)
            .bind("gsdh", Settings().s_gsdh)
            .bind("gsdz", Settings().s_gsdz)
            .exec();
    }
    tx.commit();
}

void ReportTest::fillThreeLevel(const QString& name, const QStringList& days, const QList<QStringList>& items) {
    Transaction tx(kLocalDb);
    for (const char* t : {"delete from orders", "delete from items", "delete from customer"})
        Query(kLocalDb).sql(QLatin1String(t)).exec();
    Query(kLocalDb)
        .sql(QStringLiteral("insert into customer (custno, company, drq, jsr, addr1) values (:c, :co, :drq, :jsr, :a)"))
        .bind("c", name)
        .bind("co", name)
        .bind("drq", QDate(2024, 3, 31))
        .bind("jsr", QStringLiteral("管理员"))
        .bind("a", QString())
        .exec();
    for (const QString& d : days)
        Query(kLocalDb)
            .sql(QStringLiteral("insert into orders (orderno, CustNo, sgdh, EmpNo) values (:o, :c, :s, 1)"))
            .bind("o", d)
            .bind("c", name)
            .bind("s", QString())
            .exec();
    int n = 0;
    for (const QStringList& it : items)
        Query(kLocalDb)
            .sql(QStringLiteral("insert into items (orderno, spmc, xhgg, dw, sl, dj, je, bzsm, ixh, jsygz) "
                                "values (:o, :spmc, :xhgg, :dw, :sl, :dj, :je, :bzsm, :ixh, :jsygz)"))
            .bind("o", it[0])
            .bind("spmc", it[1])
            .bind("xhgg", it[1])
            .bind("dw", QString())
            .bind("sl", QStringLiteral("0"))
            .bind("dj", QStringLiteral("0"))
            .bind("je", it[2])
            .bind("bzsm", QString())
            .bind("ixh", ++n)
            .bind("jsygz", it[3])
            .exec();
    tx.commit();
}

QString ReportTest::pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QList<const PageItem*> ReportTest::itemsWithText(const ReportPage& page, const QString& text) {
    QList<const PageItem*> out;
    for (const PageItem& i : page.items)
        if (i.kind == PageItem::Kind::Text && i.text == text) out.append(&i);
    return out;
}
