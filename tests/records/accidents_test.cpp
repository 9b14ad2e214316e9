/*
 * Checks how accidents are added, edited and deleted together with their photo, which lives in a
 * table of its own, cl_sgzpb. A save returns an empty result on success and otherwise a message
 * and a column, so EXPECT_FALSE on it means the save went through. The tests start from one valid
 * set of texts and change single columns, then compare row counts and photo bytes.
 */
#include "core/query.h"
#include "core/session.h"
#include "records/accidents.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

using namespace Records;
using drive::rowCount;

namespace {

// A set of texts that passes all checks, so that a case which alters one column can be refused for
// that column only.
Texts accident() {
    return {{"wjclh", "A-7"},   {"cphm", "甘A001"},   {"jsrxm", "李四"}, {"drq", "2024-03-15"},
            {"sfdd", "兰州"},   {"sgsm", "追尾"},     {"clqk", "已处理"}, {"cljg", "对方全责"},
            {"dsr", "王五"},    {"xld", "修理厂"},    {"zrrd", "全责"},   {"bxpje", "5000"},
            {"bz", ""}};
}

// Encodes a small picture of one colour. Different colours give different bytes, which is how the
// tests tell a replaced photo from the old one.
QByteArray jpeg(Qt::GlobalColor color) {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return bytes;
}

class AccidentsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        SessionUserCode = "op1";
    }
    // Returns the id handed back through the out parameter, or 0 if the save did not set it.
    static qint64 add(const Texts& t, const AccidentPhoto& photo) {
        qint64 iid = 0;
        EXPECT_FALSE(AddAccident(t, photo, &iid));
        return iid;
    }
};

TEST_F(AccidentsTest, ThePhotoIsStoredByteForByteUnderTheAccidentsOwnId) {
    add(accident(), {});  // an accident without a photo, so the ids differ from the counts
    const QByteArray red = jpeg(Qt::red);
    ASSERT_FALSE(red.isEmpty());
    const qint64 iid = add(accident(), AccidentPhoto::replace(red));
    EXPECT_EQ(AccidentPhotoBytes(iid), red);
    Query rec;
    rec.sql("select * from cl_sgb where iid= :iid").bind("iid", iid).open();
    EXPECT_EQ(rec.str("czy"), "op1");
    EXPECT_EQ(rec.num("bxpje"), 5000);
    EXPECT_EQ(rec.date("drq"), QDate(2024, 3, 15));

    // The edit dialog shows it through dat/clsg.jpg.
    ASSERT_TRUE(WriteAccidentPhotoFile(iid));
    // Other than the photo bytes in the table, this is a copy on disk, written anew by each
    // WriteAccidentPhotoFile call.
    QFile f(AccidentPhotoFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), red);
    f.close();
    EXPECT_TRUE(AccidentPhotoFile().endsWith("/dat/clsg.jpg"));

    // Saved again without touching the photo: the same bytes, one row.
    EXPECT_FALSE(EditAccident(accident(), iid, AccidentPhoto::replace(red)));
    EXPECT_FALSE(EditAccident(accident(), iid, {}));
    EXPECT_EQ(AccidentPhotoBytes(iid), red);
    EXPECT_EQ(rowCount("cl_sgzpb"), 1);

    const QByteArray blue = jpeg(Qt::blue);
    SessionUserCode = "op2";
    EXPECT_FALSE(EditAccident(accident(), iid, AccidentPhoto::replace(blue)));
    EXPECT_EQ(AccidentPhotoBytes(iid), blue);
    EXPECT_EQ(rowCount("cl_sgzpb"), 1);
    // Runs the same select for the same iid again; without it the query would still hold op1 from
    // before the edit.
    rec.reopen();
    EXPECT_EQ(rec.str("czy"), "op2");

    // "删除照片" and 保存 remove it; the file of an accident without a photo is empty.
    EXPECT_FALSE(EditAccident(accident(), iid, AccidentPhoto::remove()));
    EXPECT_EQ(rowCount("cl_sgzpb"), 0);
    ASSERT_TRUE(WriteAccidentPhotoFile(iid));
    EXPECT_EQ(QFileInfo(AccidentPhotoFile()).size(), 0);
}

TEST_F(AccidentsTest, DeleteTakesThePhotoAlongAndChecksComeFirst) {
    // This second accident must outlive the delete: it shows that only the rows of the given id
    // go.
    const qint64 keep = add(accident(), AccidentPhoto::replace(jpeg(Qt::green)));
    const qint64 iid = add(accident(), AccidentPhoto::replace(jpeg(Qt::red)));
    DeleteAccident(iid);
    EXPECT_EQ(rowCount("cl_sgb"), 1);
    EXPECT_EQ(AccidentPhotoBytes(iid), QByteArray());
    EXPECT_FALSE(AccidentPhotoBytes(keep).isEmpty());

    struct Case {
        bool adding;
        const char* column;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {true, "cphm", "", "车牌号不能为空！"},
        {true, "jsrxm", "", "驾驶员不能为空！"},
        {true, "drq", "", "事故日期不能为空！"},
        {true, "bxpje", "", "保险赔金额不能为空！"},
        {true, "drq", "2024-3-32", "事故日期格式不对！"},
        {true, "bxpje", "1.2.3", "保险赔金额格式不对！"},
        {false, "bxpje", "-", "保险赔金额格式不对！"},
    };
    // The refused adds bring a photo and the refused edit asks to remove one. If anything were
    // written before the checks, the counts after the loop would no longer be one accident and one
    // photo.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Texts t = accident();
        t[c.column] = QString::fromUtf8(c.text);
        const auto r = c.adding ? AddAccident(t, AccidentPhoto::replace(jpeg(Qt::red)))
                                : EditAccident(t, keep, AccidentPhoto::remove());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->message, QString::fromUtf8(c.message));
        EXPECT_EQ(r->column, "");  // the focus stays where it is
    }
    EXPECT_EQ(rowCount("cl_sgb"), 1);
    EXPECT_EQ(rowCount("cl_sgzpb"), 1);

    // The edit may leave the payout empty: it is 0.
    Texts t = accident();
    // Only adding insists on a payout, as the table of cases shows.
    t["bxpje"] = "";
    EXPECT_FALSE(EditAccident(t, keep, {}));
    EXPECT_EQ(Query().sql("select bxpje from cl_sgb").open().num("bxpje"), 0);
}

}  // namespace
