// The document kit over a toy order: a header and its lines saved in one transaction, the
// line buffer of the work database, and the editable line grid.
#include "core/db/dialect.h"
#include "core/documents.h"
#include "core/formats.h"
#include "core/ui/guard.h"
#include "core/ui/linegrid.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

using namespace Documents;

const QList<LineColumn> kColumns = {{"spmc"}, {"sl", LineColumn::Number}, {"dj", LineColumn::Number},
                                    {"je", LineColumn::Number}};

LineBuffer toyBuffer() { return LineBuffer("t_docbuf", kColumns); }

QList<LineGridColumn> toyGridColumns(std::function<bool(Line&, QWidget*)> lookup = {}) {
    return {{"spmc", "品名", 120, std::move(lookup)},
            {"sl", "数量", 60, {}, {}, true},
            {"dj", "单价", 60},
            {"je", "金额", 80, {}, [](const Line& l) { return QVariant(l.number("sl") * l.number("dj")); }, true}};
}

class DocumentTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        const auto create = [](const char* ddl, const QString& conn) {
            Query(conn).sql(Dialect::ddl(QString::fromUtf8(ddl), Database::kind(conn))).exec();
        };
        create("create table t_doc (iid IDENTITY, djh text(30), khmc text(50), zje float)", kMainDb);
        create("create table t_docline (iid IDENTITY, djh text(30), spmc text(50), sl float, dj float, je float)", kMainDb);
        create("create table t_docbuf (iid IDENTITY, djh text(30), spmc text(50), sl float, dj float, je float)", kLocalDb);
    }

    // Saves the header and the buffer's lines as the toy editor would.
    QString save(const QString& number, bool edit, const QString& customer, bool failAfterLines = false) {
        const QList<Line> lines = toyBuffer().lines();
        Save s;
        s.kind = DocKind::OtherReminder;
        s.number = number;
        s.isEdit = edit;
        s.ownTables = {"t_doc", "t_docline"};
        s.write = [&](const QString& n) {
            double total = 0;
            for (const Line& l : SavedLines(lines, "spmc")) total += l.number("je");
            InsertRow("t_doc", {{"djh", n}, {"khmc", customer}, {"zje", total}});
            InsertLines({"t_docline", "spmc", kColumns}, lines, n);
            if (failAfterLines) throw DbError(QStringLiteral("写入失败"));
        };
        return SaveDocument(s);
    }

    static QStringList stored(const QString& number) {
        Query q;
        q.sql("select * from t_docline where djh= :djh order by iid").bind("djh", number).open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1 %2×%3=%4").arg(q.str("spmc"), Fmt::number(q.num("sl")), Fmt::number(q.num("dj")),
                                                     Fmt::number(q.num("je")));
        return out;
    }
};

// Types into a cell as the grid's editor would commit it.
void typeCell(LineGrid& g, int row, int column, const QString& text) {
    g.model()->setData(g.model()->index(row, column), text);
}

TEST_F(DocumentTest, SavedReopenedExtendedAndSavedAgainKeepsEveryLine) {
    LineGrid grid(nullptr, "DBGrid1", toyBuffer(), toyGridColumns());
    toyBuffer().reset("D1", 3);
    grid.setNumber("D1");
    grid.reload();
    ASSERT_EQ(grid.model()->rowCount(), 3);
    typeCell(grid, 0, 0, "螺纹钢");
    typeCell(grid, 0, 1, "4");
    typeCell(grid, 0, 2, "2.5");
    typeCell(grid, 1, 0, "盘条");
    typeCell(grid, 1, 1, "2");   // no price: amount 0
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 3)).toString(), "10");
    EXPECT_EQ(grid.total("sl"), 6);
    EXPECT_EQ(toyBuffer().total("je"), 10);
    EXPECT_EQ(grid.findChild<QLabel*>("DBGrid1_total")->text(), "合计数量：6    合计金额：10");

    const QString number = save("D1", false, "甲");
    EXPECT_EQ(stored(number), (QStringList{"螺纹钢 4×2.5=10", "盘条 2×0=0"}));   // the blank line is not saved

    // Reopened for an edit: the stored lines come back into the buffer, one more is appended
    // and typed without a lookup; it carries the document's number.
    toyBuffer().load("t_docline", number);
    grid.setNumber(number);
    grid.reload();
    ASSERT_EQ(grid.model()->rowCount(), 2);
    const int row = grid.model()->appendLine();
    typeCell(grid, row, 0, "线材");
    typeCell(grid, row, 2, "3");
    typeCell(grid, row, 1, "5");
    EXPECT_EQ(toyBuffer().lines().at(row).text("djh"), number);
    EXPECT_EQ(save(number, true, "乙"), number);
    EXPECT_EQ(stored(number), (QStringList{"螺纹钢 4×2.5=10", "盘条 2×0=0", "线材 5×3=15"}));
    Query head;
    head.sql("select * from t_doc").open();
    ASSERT_EQ(head.rowCount(), 1);
    EXPECT_EQ(head.str("khmc"), "乙");
    EXPECT_EQ(head.num("zje"), 25);
}

TEST_F(DocumentTest, AFailureInTheMiddleLeavesTheOldDocument) {
    toyBuffer().reset("D1", 1);
    toyBuffer().update(toyBuffer().lines().at(0).iid, {{"spmc", "螺纹钢"}, {"sl", 4.0}, {"dj", 2.0}, {"je", 8.0}});
    const QString number = save("D1", false, "甲");
    toyBuffer().append(number);
    toyBuffer().update(toyBuffer().lines().at(1).iid, {{"spmc", "盘条"}, {"sl", 1.0}});

    EXPECT_THROW(save(number, true, "乙", true), DbError);
    EXPECT_EQ(stored(number), QStringList{"螺纹钢 4×2=8"});
    EXPECT_EQ(Query().sql("select khmc from t_doc").open().str("khmc"), "甲");
    EXPECT_EQ(drive::rowCount("t_doc"), 1);

    // A new document that fails leaves nothing.
    EXPECT_THROW(save("", false, "丙", true), DbError);
    EXPECT_EQ(drive::rowCount("t_doc"), 1);
    EXPECT_EQ(drive::rowCount("t_docline"), 1);
}

TEST_F(DocumentTest, TypedNumbersAreNumbersOrRefused) {
    LineGrid grid(nullptr, "DBGrid1", toyBuffer(), toyGridColumns());
    toyBuffer().reset("D1", 1);
    grid.reload();
    typeCell(grid, 0, 1, "7");
    typeCell(grid, 0, 1, "1.2.3");
    EXPECT_EQ(Prompt::texts().last(), "数量“1.2.3”不是有效的数值！");
    EXPECT_EQ(toyBuffer().lines().at(0).number("sl"), 7);
    typeCell(grid, 0, 1, "");   // cleared: Null, saved as 0
    EXPECT_TRUE(toyBuffer().lines().at(0).value("sl").isNull());
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 3)) & Qt::ItemIsEditable);   // computed
}

TEST_F(DocumentTest, EnterRunsTheLookupMovesOnAndAppendsAtTheEnd) {
    int lookups = 0;
    LineGrid grid(nullptr, "DBGrid1", toyBuffer(), toyGridColumns([&](Line& l, QWidget*) {
                      ++lookups;
                      if (l.text("spmc") != "钢") return false;   // nothing found
                      l.values["spmc"] = "螺纹钢";
                      l.values["dj"] = 2.0;
                      return true;
                  }));
    toyBuffer().reset("D1", 1);
    grid.setNumber("D1");
    grid.reload();
    grid.show();
    QTableView* view = grid.view();
    view->setFocus();

    QTest::keyClick(view, Qt::Key_Return);   // the empty product finds nothing: stays
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(view->currentIndex().column(), 0);
    typeCell(grid, 0, 0, "钢");
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(toyBuffer().lines().at(0).text("spmc"), "螺纹钢");
    EXPECT_EQ(view->currentIndex().column(), 1);
    for (int i = 0; i < 3; ++i) QTest::keyClick(view, Qt::Key_Return);   // on past the last column
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(view->currentIndex(), grid.model()->index(1, 0));
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(toyBuffer().lines().at(2).text("djh"), "D1");

    // A clerk ahead of a slow screen: "钢", Enter, "4", Enter typed before the grid gets
    // its turn. Each key goes where the focus is when it is handled: the name into its
    // cell, Enter runs the lookup over that line, the 4 lands in the quantity.
    QApplication::setActiveWindow(&grid);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    const auto type = [](int key, const QString& text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key(key), text, Qt::NoModifier);
    };
    type(Qt::Key_unknown, "钢");
    type(Qt::Key_Return, "\r");
    type(Qt::Key_4, "4");
    type(Qt::Key_Return, "\r");
    EXPECT_EQ(lookups, 3);
    const Line third = toyBuffer().lines().at(2);
    EXPECT_EQ(third.text("spmc"), "螺纹钢");
    EXPECT_EQ(third.number("sl"), 4);
    EXPECT_EQ(third.number("je"), 8);
    EXPECT_EQ(view->currentIndex(), grid.model()->index(2, 2));
}

}  // namespace
