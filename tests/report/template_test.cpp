#include "reportfixture.h"

#include "core/ui/prompt.h"
#include "core/report/ui/reports.h"
#include "core/report/reporttemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

}  // namespace

// Every template the program ships reads, from a program folder without any, and what is
// saved reads back the same. Each is in the list of shipped versions: a template changed
// without its line there would count as the clerk's own after the next upgrade.
TEST_F(ReportTest, DefaultTemplatesLoadAndRoundTrip) {
    for (const char* name : {"sdg", "104", "st", "105", "sdgck2w_dz"}) {
        SCOPED_TRACE(name);
        const ReportTemplate t = ReportTemplates::loadNamed(QLatin1String(name));
        EXPECT_FALSE(t.bands.isEmpty());
        EXPECT_EQ(t.path, ReportTemplates::pathOf(QLatin1String(name)));
        QFile shipped(ReportTemplates::shippedPathOf(QLatin1String(name)));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        EXPECT_TRUE(ReportTemplates::isShippedVersion(QLatin1String(name) + QStringLiteral(".json"), shipped.readAll()))
            << "add the template's SHA-256 to resources/report-versions.txt";
        const QString copy = home() + QStringLiteral("/copy.json");
        ReportTemplates::save(t, copy);
        const ReportTemplate back = ReportTemplates::load(copy);
        EXPECT_EQ(back, t);
        EXPECT_EQ(ReportTemplates::toJson(back), ReportTemplates::toJson(t));
    }
}

// After an upgrade: a template in the program folder that an earlier program laid there and
// the clerk never edited gives way to the program's; one the clerk edited prints as edited.
TEST_F(ReportTest, ClerksTemplateKeptUneditedOneFollowsTheProgram) {
    const QString name = QStringLiteral("sdgck2w_dz");
    const QString own = ReportTemplates::pathOf(name);
    const ReportTemplate current = ReportTemplates::load(ReportTemplates::shippedPathOf(name));
    QFile earlierFile(QStringLiteral(JY_TEST_DATA "/sdgck2w_dz-earlier.json"));
    ASSERT_TRUE(earlierFile.open(QIODevice::ReadOnly));
    const QByteArray earlier = earlierFile.readAll();
    ASSERT_FALSE(ReportTemplates::parse(earlier, own) == current);
    QFile currentFile(ReportTemplates::shippedPathOf(name));
    ASSERT_TRUE(currentFile.open(QIODevice::ReadOnly));

    ReportTemplate edited = ReportTemplates::parse(earlier, own);
    edited.title = QStringLiteral("本公司对账单");
    struct Case {
        const char* what;
        QByteArray file;   // empty: no file
        bool clerks;
    };
    const Case cases[] = {
        {"no template in the folder", {}, false},
        {"an earlier shipped version, unedited", earlier, false},
        {"this version, unedited", currentFile.readAll(), false},
        {"an earlier version the clerk edited", ReportTemplates::toJson(edited), true},
        {"the earlier version with one byte changed", QByteArray(earlier).replace("客户对账单", "客户对帐单"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(own);
        if (!c.file.isEmpty()) writeFile(own, c.file);
        EXPECT_EQ(ReportTemplates::sourceOf(name), c.clerks ? own : ReportTemplates::shippedPathOf(name));
        const ReportTemplate printed = ReportTemplates::loadNamed(name);
        EXPECT_EQ(printed.path, own);
        if (c.clerks)
            EXPECT_EQ(printed, ReportTemplates::parse(c.file, own));
        else
            EXPECT_EQ(printed, current);
        EXPECT_EQ(Reports::prepare(name).title, printed.title);
        // The folder is never written by printing: the clerk's file stays as it was.
        QFile after(own);
        EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), c.file);
        after.close();
        // The designer opened on the report and saved unchanged: the report follows the
        // program's template again (no file of the clerk's), unless the clerk's was changed.
        ReportTemplates::saveDesigned(printed);
        EXPECT_EQ(QFile::exists(own), c.clerks);
        EXPECT_EQ(ReportTemplates::loadNamed(name), printed);
    }
}

TEST_F(ReportTest, RoundTripKeepsEveryProperty) {
    ReportTemplate t;
    t.title = QStringLiteral("测试");
    t.page.paper = QStringLiteral("A5");
    t.page.landscape = true;
    t.page.marginLeft = 7.5;
    t.page.columns = 2;
    t.page.columnGap = 4;
    ReportBand b;
    b.type = BandType::GroupHeader;
    b.height = 12.5;
    b.groupField = QStringLiteral("qkhdb_s.khmc");
    ReportElement e;
    e.kind = ReportElement::Kind::Sum;
    e.field = QStringLiteral("qdddb_s.ddje");
    e.format = QStringLiteral("#,##0.00");
    e.font = ReportFont{QStringLiteral("Noto Serif CJK SC"), 12, true, true};
    e.align = Qt::AlignRight | Qt::AlignVCenter;
    e.borderTop = e.borderBottom = true;
    e.lineWidth = 0.5;
    e.wrap = true;
    e.x = 1.5;
    e.y = 2;
    e.w = 30;
    e.h = 7;
    b.elements << e;
    t.bands << b;
    const QString path = home() + QStringLiteral("/t.json");
    ReportTemplates::save(t, path);
    EXPECT_EQ(ReportTemplates::load(path), t);
}

// The designer cannot save a template that would not open again: the file keeps what it held.
TEST_F(ReportTest, ATemplateTheReaderWouldRefuseIsNotSaved) {
    ReportTemplate t;
    ReportBand b;
    b.type = BandType::PageHeader;
    b.height = 20;
    t.bands << b;
    const QString path = home() + QStringLiteral("/tall.json");
    ReportTemplates::save(t, path);
    t.bands[0].height = 400;   // taller than an A4 page
    try {
        ReportTemplates::save(t, path);
        ADD_FAILURE() << "saved";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("报表模板不能保存："))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("超出页面可用高度"))) << e.message().toStdString();
    }
    EXPECT_EQ(ReportTemplates::load(path).bands.value(0).height, 20);
}

// A template that does not parse, or names what does not exist, gives the file, the line
// and what is wrong.
TEST_F(ReportTest, BrokenTemplatesNameFileAndLine) {
    struct Case {
        const char* json;
        int line;
        const char* what;
    };
    const Case cases[] = {
        {"{\n  \"bands\": [\n    {\"type\": \"pageHeader\",\n     \"height\": 10,,\n", 4, "格式错误"},
        {"{\n  \"bands\": [\n    {\"type\": \"masterData\", \"dataset\": \"qkhdb_s\"},\n    {\"type\": \"foo\"}\n  ]\n}", 4,
         "未知的区域类型“foo”"},
        {"{\n  \"bands\": [\n    {\"type\": \"masterData\", \"dataset\": \"tb_khb\"}\n  ]\n}", 3, "未知的数据集“tb_khb”"},
        {"{\"bands\": [{\"type\": \"pageHeader\", \"elements\": [\n  {\"kind\": \"text\"},\n  {\"kind\": \"field\", "
         "\"field\": \"khmc\"}\n]}]}",
         3, "数据集.字段"},
        {"{\"bands\": [{\"type\": \"pageHeader\", \"elements\": [\n\n  {\"kind\": \"text\", \"align\": \"middle\"}]}]}", 3,
         "未知的对齐方式"},
    };
    const QString path = home() + QStringLiteral("/report/bad.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        writeFile(path, c.json);
        try {
            ReportTemplates::load(path);
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("bad.json"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("第 %1 行").arg(c.line))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.what))) << e.message().toStdString();
        }
    }
}

// A template that is larger than the page, or holds more than a page can show, is refused
// when it is read, naming the file and what is wrong; the reader's own words never show, and
// the file stays as it was.
TEST_F(ReportTest, OversizedTemplatesRefusedInChinese) {
    QByteArray many = "{\"bands\": [{\"type\": \"pageHeader\", \"elements\": [";
    for (int i = 0; i < 200000; ++i) many += i ? ",{\"kind\":\"text\"}" : "{\"kind\":\"text\"}";
    many += "]}]}";
    const QByteArray deep = QByteArray(2000, '[') + QByteArray(2000, ']');
    struct Case {
        QByteArray json;
        const char* what;
    };
    const Case cases[] = {
        {"{\"bands\": [{\"type\": \"pageHeader\", \"height\": 400}]}", "页眉区域高 400 毫米，超出页面可用高度 273 毫米"},
        {"{\"bands\": [{\"type\": \"masterData\", \"dataset\": \"qkhdb_s\", \"height\": 1e9}]}",
         "主项数据区域高 1e+09 毫米，超出页面可用高度"},
        {"{\"bands\": [{\"type\": \"pageHeader\", \"elements\": [{\"kind\": \"text\", \"font\": {\"size\": 5000}}]}]}",
         "字号 5000 磅超出页面可用高度"},
        {"{\"font\": {\"size\": 5000}, \"bands\": []}", "字号 5000 磅超出页面可用高度"},
        {"{\"bands\": [{\"type\": \"pageHeader\", \"elements\": [{\"kind\": \"text\", \"w\": 1e9}]}]}",
         "w 为 1e+09 毫米，超出页面大小"},
        {"{\"bands\": [{\"type\": \"pageHeader\", \"elements\": [{\"kind\": \"line\", \"lineWidth\": 500}]}]}",
         "lineWidth 为 500 毫米，超出页面大小"},
        {"{\"bands\": [{\"type\": \"pageHeader\", \"height\": 150}, {\"type\": \"masterData\", \"dataset\": "
         "\"qkhdb_s\", \"height\": 150}]}",
         "主项数据区域高 150 毫米，加上每页都有的页眉页脚超出页面可用高度 273 毫米"},
        {"{\"bands\": [{\"type\": \"masterHeader\", \"height\": 100}, {\"type\": \"masterData\", \"dataset\": "
         "\"qkhdb_s\", \"height\": 100}, {\"type\": \"detailHeader\", \"height\": 100}]}",
         "换页时重复的标题区域共高 300 毫米"},
        {"{\"page\": {\"columns\": 100000}, \"bands\": []}", "分栏太多"},
        {"{\"page\": {\"margins\": [-1e9, 12, 15, 12]}, \"bands\": []}", "页边距不能为负数"},
        {many, "元素太多（超过 10000 个）"},
        {"{\"bands\": [", "格式错误（数组没有结束"},
        {"{\"bands\": []", "格式错误（对象没有结束"},
        {deep, "格式错误（嵌套层次太深）"},
        {"{\"a\" 1}", "格式错误（名称后缺少"},
    };
    const QString path = home() + QStringLiteral("/report/big.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.left(200).toStdString());
        writeFile(path, c.json);
        try {
            ReportTemplates::load(path);
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            const QString m = e.message();
            EXPECT_TRUE(m.contains(QStringLiteral("big.json"))) << m.toStdString();
            EXPECT_TRUE(m.contains(QString::fromUtf8(c.what))) << m.toStdString();
            if (m.contains(QStringLiteral("格式错误")))   // no words of the JSON reader's own
                EXPECT_FALSE(m.mid(m.indexOf(QStringLiteral("格式错误"))).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
                    << m.toStdString();
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.json);
    }
}

// A column the data set does not have is found when the report is prepared; the preview
// shows the message and nothing opens.
TEST_F(ReportTest, MissingColumnAndMissingFileGiveMessages) {
    writeFile(ReportTemplates::pathOf(QStringLiteral("bad")),
              "{\n \"bands\": [\n  {\"type\": \"masterData\", \"dataset\": \"qkhdb_s\", \"elements\": [\n"
              "   {\"kind\": \"field\", \"field\": \"qkhdb_s.khmc\"},\n"
              "   {\"kind\": \"field\", \"field\": \"qkhdb_s.nosuch\"}\n  ]}\n ]\n}\n");
    EXPECT_EQ(Reports::preview(QStringLiteral("bad")), nullptr);
    ASSERT_EQ(Prompt::shown().size(), 1);
    EXPECT_TRUE(Prompt::lastText().contains(QStringLiteral("第 5 行"))) << Prompt::lastText().toStdString();
    EXPECT_TRUE(Prompt::lastText().contains(QStringLiteral("没有字段“nosuch”")));

    Prompt::reset();
    EXPECT_EQ(Reports::preview(QStringLiteral("nothere")), nullptr);
    EXPECT_EQ(Reports::design(QStringLiteral("nothere")), nullptr);
    ASSERT_EQ(Prompt::texts().size(), 2);
    for (const QString& t : Prompt::texts()) {
        EXPECT_TRUE(t.contains(QStringLiteral("报表模板文件不存在")));
        EXPECT_TRUE(t.contains(QStringLiteral("nothere.json")));
    }
}
