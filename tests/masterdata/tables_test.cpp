/*
 * Runs the shared save and search code against a test database, using the specs that Tables and
 * Lookups return for each kind of master data. Each test stores its own rows through
 * SaveGoodsType, InsertRecord or plain SQL and reads them back through a Query, so spec and shared
 * code are checked together. A save gives back an empty result when the row was stored, and
 * otherwise a result with the message for the operator. That is why ASSERT_FALSE on a save means
 * it went through, and why a refusal is asserted before its message is read.
 */
#include "core/query.h"
#include "masterdata/lookuprules.h"
#include "masterdata/mastertables.h"
#include "support/drive.h"
#include "support/testenv.h"

using namespace Master;

namespace {

using namespace drive;

class TablesTest : public DbTest {
protected:
    static int count(const char* table) { return rowCount(table); }
};

// 钢材 is saved first and again last. One row remains for it, with the new unit 件, and it is listed
// after 煤, so the second save does not keep the old position in the list.
TEST_F(TablesTest, GoodsTypeSaveReplacesTheNameInOneStep) {
    ASSERT_FALSE(Tables::SaveGoodsType(QStringLiteral("钢材"), QStringLiteral("吨")));
    ASSERT_FALSE(Tables::SaveGoodsType(QStringLiteral("煤"), QStringLiteral("吨")));
    ASSERT_FALSE(Tables::SaveGoodsType(QStringLiteral("钢材"), QStringLiteral("件")));
    Query q;
    Tables::LoadGoodsTypes(q, QString());
    EXPECT_EQ(column(q, "hwmc"), (QStringList{QStringLiteral("煤"), QStringLiteral("钢材")}));
    ASSERT_TRUE(q.locate(QStringLiteral("hwmc"), QStringLiteral("钢材")));
    EXPECT_EQ(q.str("dw"), QStringLiteral("件"));
    // The rows hold 吨 (煤) and then 件 (钢材), but the units are expected as 件, 吨: the unit list has
    // an order of its own and does not follow the rows.
    EXPECT_EQ(Tables::GoodsTypeUnits(), (QStringList{QStringLiteral("件"), QStringLiteral("吨")}));
    // Contains, not prefix.
    Tables::LoadGoodsTypes(q, QStringLiteral("材"));
    EXPECT_EQ(column(q, "hwmc"), QStringList{QStringLiteral("钢材")});
    const auto r = Tables::SaveGoodsType(QString(), QStringLiteral("吨"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("货物类型不能为空！"));
}

// The unit has 21 characters, one more than the 20 allowed. The padded name in the later save must
// end up on the row stored first, which is why one row is expected and its name is read back
// without blanks.
TEST_F(TablesTest, GoodsTypeSaveThatIsRefusedKeepsTheOldRow) {
    ASSERT_FALSE(Tables::SaveGoodsType(QStringLiteral("钢材"), QStringLiteral("吨")));
    // A unit longer than its column is refused on both databases before anything changes.
    const auto r = Tables::SaveGoodsType(QStringLiteral("钢材"), QString(21, u'x'));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("单位不能超过20个字！"));
    // Blanks around the name do not make a second goods type.
    ASSERT_FALSE(Tables::SaveGoodsType(QStringLiteral(" 钢材 "), QStringLiteral("吨")));
    Query q;
    Tables::LoadGoodsTypes(q, QString());
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.str("hwmc"), QStringLiteral("钢材"));
    EXPECT_EQ(q.str("dw"), QStringLiteral("吨"));
}

TEST_F(TablesTest, EditFormsAcceptARenameOntoATakenNameAddFormsRefuseIt) {
    struct Case {
        Tables::TableDef def;
        // Products get the same model M8 in each save. Their duplicate check compares name and
        // model, so with the model fixed it comes down to the name, as for the other tables.
        Texts extra;   // the other required fields
    };
    const Case cases[] = {
        {Tables::Departments(), {}},
        {Tables::PartnerUnits(), {}},
        {Tables::Employees(), {{"Bmmc", "办公室"}}},
        {Tables::Products(), {{"xhgg", "M8"}}},
        {Tables::Guests(), {}},
    };
    for (const Case& c : cases) {
        const std::string table = c.def.table.toStdString();
        // Builds the texts of one form: the extra required fields plus the name, stored under the
        // column the table itself uses for it.
        auto texts = [&](const QString& name) {
            Texts t = c.extra;
            t.insert(c.def.nameColumn, name);
            return t;
        };
        qint64 first = 0, second = 0;
        ASSERT_FALSE(InsertRecord(c.def.add, texts(QStringLiteral("甲")), &first)) << table;
        ASSERT_FALSE(InsertRecord(c.def.add, texts(QStringLiteral("乙")), &second)) << table;
        // The trailing blank must not hide the duplicate: "甲 " is refused because 甲 is already
        // stored.
        const auto refused = InsertRecord(c.def.add, texts(QStringLiteral("甲 ")));
        ASSERT_TRUE(refused) << table;
        EXPECT_EQ(refused->message, c.def.add.duplicateMessage) << table;
        // The row stored as 乙 is renamed to 甲 by its id. The edit spec lets this through where the
        // add spec refused it, so two rows named 甲 are found afterwards.
        EXPECT_FALSE(UpdateRecord(c.def.edit, texts(QStringLiteral("甲")), second)) << table;
        Query q;
        q.sql(QStringLiteral("select * from %1 where %2= :n").arg(c.def.table, c.def.nameColumn))
            .bind("n", QStringLiteral("甲"))
            .open();
        EXPECT_EQ(q.rowCount(), 2) << table;
    }
}

TEST_F(TablesTest, ALongNameIsRefusedWithTheColumnsLength) {
    RecordSpec add = Tables::Departments().add;
    // The message begins with the column's label, so the test sets one on its own copy of the
    // spec. Index 1 has to be the bmmc column; the check of r->column below would fail if the
    // columns were reordered.
    add.columns[1].label = QStringLiteral("部门名称");
    const auto r = InsertRecord(add, {{"bmmc", QString(101, QChar(0x90e8))}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("部门名称不能超过100个字！"));
    EXPECT_EQ(r->column, QStringLiteral("bmmc"));
    EXPECT_EQ(count("cl_bmb"), 0);
    // The limit counts characters, not bytes: 100 of these fit, although each takes three bytes in
    // UTF-8, 300 in all.
    EXPECT_FALSE(InsertRecord(add, {{"bmmc", QString(100, QChar(0x90e8))}}));
    EXPECT_EQ(count("cl_bmb"), 1);
}

TEST_F(TablesTest, ProductDuplicateIsNameAndModel) {
    const RecordSpec add = Tables::Products().add;
    auto product = [&](const char* name, const char* desc) {
        return InsertRecord(add, {{"spmc", QString::fromUtf8(name)}, {"xhgg", QString::fromUtf8(desc)},
                                  {"dw", QStringLiteral("件")}, {"pyzjh", QString()}});
    };
    EXPECT_FALSE(product("螺栓", "M8"));
    EXPECT_FALSE(product("螺栓", "M10"));
    // An empty model is a value like M8 or M10: it is accepted once beside them and refused the
    // second time.
    EXPECT_FALSE(product("螺栓", ""));
    // std::pair is spelled out so that both elements have the same type, a pair of const char*,
    // which the braced list needs.
    for (const auto& [n, s] : {std::pair{"螺栓", "M8"}, std::pair{"螺栓", ""}}) {
        const auto r = product(n, s);
        ASSERT_TRUE(r) << s;
        EXPECT_EQ(r->message, QStringLiteral("存在相同记录！"));
    }
    const auto empty = product("", "M8");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->message, QStringLiteral("货品名称不能为空！"));
    EXPECT_EQ(count("x_hwmcb"), 3);
}

TEST_F(TablesTest, PartSearchIsPrefixOnCodeOrNameAndExactOnTheCode) {
    const RecordSpec add = Tables::Parts().add;
    // ASSERT_FALSE returns from the function it stands in, so this lambda has to return void; a
    // failed insert ends the lambda, not the test.
    auto part = [&](const char* code, const char* name, const char* py) {
        ASSERT_FALSE(InsertRecord(add, {{"pjbm", QString::fromUtf8(code)}, {"Pjmc", QString::fromUtf8(name)},
                                        {"Pyzjh", QString::fromUtf8(py)}, {"Dj", QString()}}));
    };
    part("A01", "机油滤清器", "jylqq");
    part("A011", "机油", "jy");
    part("B01", "空气滤清器", "kqlqq");
    // The first box matches the start of the name or of Pyzjh: jy finds jylqq and jy, while 滤清
    // finds nothing because it stands inside the names. The second box wants the whole pjbm, so
    // A01 leaves out A011 and A0 finds nothing. An empty box does not narrow the search.
    const SearchSpec s = Tables::Parts().search;
    struct Case {
        QStringList boxes;
        QStringList codes;
    } cases[] = {
        {{"", ""}, {"A01", "A011", "B01"}},
        {{"jy", ""}, {"A01", "A011"}},
        {{"机油", ""}, {"A01", "A011"}},
        {{"滤清", ""}, {}},
        {{"jy", "A01"}, {"A01"}},
        {{"", "A0"}, {}},
    };
    for (const Case& c : cases) {
        Query q;
        BuildSearch(q, s, c.boxes);
        q.open();
        EXPECT_EQ(column(q, "pjbm"), c.codes) << c.boxes.join(u'|').toStdString();
    }
    // An empty price is stored as 0; the operator is recorded.
    Query q;
    q.sql(QStringLiteral("select * from cl_pjb order by iid")).open();
    EXPECT_EQ(q.num("Dj"), 0);
}

TEST_F(TablesTest, LookupSearchesMatchAtTheStartOrAnywhereAsEachDialogDoes) {
    Query().sql(QStringLiteral("insert into cl_xtbmb(pyzjh,bmmc) values('hs','黑色')")).exec();
    Query().sql(QStringLiteral("insert into cl_xtbmb(pyzjh,bmmc) values(null,null)")).exec();
    Query().sql(QStringLiteral("insert into cl_wldwb(Gsmc,Pyzjh,Dwlx) values('杭州石化','hzsh','油气站')")).exec();
    Query().sql(QStringLiteral("insert into cl_wldwb(Gsmc,Pyzjh,Dwlx) values('石化二站','shez','保险公司')")).exec();
    Query().sql(QStringLiteral("insert into x_hwmcb(spmc,xhgg,pyzjh) values('轮胎','12R22.5','lt')")).exec();
    using Lookups::Kind;
    // The second PartnerUnit box filters on Dwlx and may be left out: 石化 alone finds both units,
    // with 油气站 only 杭州石化. 车管所 is stored for neither, so it finds none even with the first box
    // empty. R22 is found inside the model 12R22.5.
    struct Case {
        Kind kind;
        QStringList boxes;
        int rows;
    } cases[] = {
        {Kind::CodeName, {""}, 1},           // a row whose searched columns are null is not listed
        {Kind::CodeName, {"h"}, 1},
        {Kind::CodeName, {"色"}, 0},         // prefix only
        {Kind::PartnerUnit, {"石化"}, 2},    // anywhere
        {Kind::PartnerUnit, {"石化", "油气站"}, 1},
        {Kind::PartnerUnit, {"", "车管所"}, 0},
        {Kind::Product, {"R22"}, 1},         // the model too
    };
    for (const Case& c : cases) {
        Query q;
        BuildSearch(q, Lookups::SearchOf(c.kind), c.boxes);
        q.open();
        EXPECT_EQ(q.rowCount(), c.rows) << int(c.kind) << " " << c.boxes.join(u'|').toStdString();
    }
}

}  // namespace
