/*
 * Follows pictures from a file on disk through conversion to JPEG, the database table and the
 * widgets that choose, show and download them. The files are made in the test's home folder,
 * partly as real images and partly as hand-built bytes that must be refused. Converting a file
 * gives the bytes to store, or an empty array with the reason in a string, while the widgets
 * report through Prompt, whose scripted answers stand in for the file dialogs. Colours are checked
 * against limits and not exact values, because JPEG loses detail.
 */
#include "core/db/dialect.h"
#include "core/pictures.h"
#include "core/ui/picturewidgets.h"
#include "core/ui/prompt.h"
#include "core/query.h"
#include "support/drive.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

namespace {

class PicturesTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The statement is written once with IDENTITY and put into the dialect of the database
        // under test. It comes after the base set-up because it runs on the main connection.
        Query().sql(Dialect::ddl(QStringLiteral("create table t_pic (iid IDENTITY, k text(20), mc text(20), tp blob)"),
                                 Database::kind(kMainDb)))
            .exec();
    }
    static Pictures::PictureTable table() {
        // The order is table, key column, picture column, name column, which is not the column
        // order of the create statement; swapping the last two would put the bytes into the name.
        return {QStringLiteral("t_pic"), QStringLiteral("k"), QStringLiteral("tp"), QStringLiteral("mc")};
    }
    // A picture with a transparent corner, written in `format` under `name`.
    QString picture(const char* name, const char* format, QColor colour = Qt::red) {
        QImage img(40, 30, QImage::Format_ARGB32);
        img.fill(colour);
        // Clears only the 10 x 10 corner, so pixel (2, 2) tests transparency and (30, 20) the fill
        // colour.
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y) img.setPixelColor(x, y, Qt::transparent);
        const QString path = home() + QStringLiteral("/") + QString::fromLatin1(name);
        EXPECT_TRUE(img.save(path, format)) << name;
        return path;
    }
    QString bytesFile(const char* name, const QByteArray& bytes) {
        const QString path = home() + QStringLiteral("/") + QString::fromLatin1(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // The QFile closes as the function returns, so the bytes are written out before the caller
        // uses the path.
        return path;
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

TEST_F(PicturesTest, JpegIsStoredByteForByteAndOtherImagesAsJpeg) {
    const QString jpeg = picture("a.jpg", "JPEG");
    QString why;
    const QByteArray stored = Pictures::JpegFromFile(jpeg, &why);
    EXPECT_EQ(stored, read(jpeg));   // not re-encoded

    // Through the table and back, the bytes stay the same.
    Pictures::Append(table(), QStringLiteral("A1"), QStringLiteral("前"), stored);
    Query q;
    Pictures::List(q, table(), QStringLiteral("A1"));
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.value("tp").toByteArray(), read(jpeg));
    EXPECT_EQ(q.str("mc"), QStringLiteral("前"));

    for (const char* f : {"BMP", "PNG", "ICO"}) {
        // The temporary holding a name such as "b.png" lives to the end of this statement, long
        // enough for picture() to copy it.
        const QString path = picture((QByteArray("b.") + QByteArray(f).toLower()).constData(), f);
        const QByteArray bytes = Pictures::JpegFromFile(path, &why);
        ASSERT_FALSE(bytes.isEmpty()) << f << why.toStdString();
        // JPEG data begins with these three bytes.
        EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("ffd8ff"))) << f;
        const QImage back = Pictures::Decode(bytes);
        EXPECT_EQ(back.size(), QSize(40, 30)) << f;
        // Transparent parts (PNG and ICO keep them) are white in the JPEG, the rest keeps its colour.
        if (QByteArray(f) != "BMP") {
            EXPECT_GT(qGray(back.pixel(2, 2)), 240) << f;
        }
        EXPECT_GT(qRed(back.pixel(30, 20)), 200) << f;
        EXPECT_LT(qGreen(back.pixel(30, 20)), 60) << f;
    }
}

TEST_F(PicturesTest, MetafilesAndUnreadableFilesAreRefusedUndecodableBytesShowNothing) {
    // An EMF header starts with record type 1 and has " EMF" at byte 40; the other bytes stay
    // zero.
    QByteArray emf(64, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
    const struct {
        QString path;
        const char* says;
    } cases[] = {
        {bytesFile("x.emf", emf), "EMF/WMF"},
        {bytesFile("x.wmf", QByteArray::fromHex("d7cdc69a0000") + QByteArray(40, '\1')), "EMF/WMF"},
        {bytesFile("renamed.jpg", QByteArray::fromHex("d7cdc69a0000") + QByteArray(40, '\1')), "EMF/WMF"},
        {bytesFile("broken.jpg", QByteArray::fromHex("ffd8ffe0") + QByteArray(100, 'x')), "无法识别"},
        {home() + QStringLiteral("/missing.jpg"), "无法读取"},
    };
    // The file renamed.jpg holds the same bytes as x.wmf, so a metafile has to be known by its
    // content and not by its extension. The file broken.jpg begins like a JPEG but goes on with
    // filler, which gets the message for an unrecognised picture.
    for (const auto& c : cases) {
        QString why;
        EXPECT_TRUE(Pictures::JpegFromFile(c.path, &why).isEmpty()) << c.path.toStdString();
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.says))) << why.toStdString();
    }
    EXPECT_TRUE(Pictures::Decode(QByteArrayLiteral("not a picture")).isNull());
    PictureBox box(nullptr, QStringLiteral("Image1"));
    // Bytes that do not decode are not kept by the box either, so it cannot hand them on as a
    // picture.
    box.setBytes(QByteArrayLiteral("not a picture"));
    EXPECT_FALSE(box.hasPicture());
    EXPECT_TRUE(box.bytes().isEmpty());
    // Checked last, so it covers the refusals above too: the conversion gives its reason to the
    // caller and shows no message itself.
    EXPECT_TRUE(Prompt::texts().isEmpty());
}

// Pictures as phones take them read, and are stored scaled down to 2,000 pixels on the long
// side as JPEG, the left half still red and the right half blue; a file that really cannot
// be read says why.
TEST_F(PicturesTest, PhonePicturesAreStoredScaledDownAndUnreadableFilesSayWhy) {
    auto phone = [&](const char* name, const char* format) {
        QImage img(7000, 5000, QImage::Format_RGB32);   // 35 megapixels
        img.fill(Qt::blue);
        // The painter is a temporary that ends with this statement, so the painting is finished
        // before the image is saved.
        QPainter(&img).fillRect(0, 0, 3500, 5000, Qt::red);
        const QString path = home() + QStringLiteral("/") + QString::fromLatin1(name);
        EXPECT_TRUE(img.save(path, format)) << name;
        return path;
    };
    for (const QString& path : {phone("phone.jpg", "JPEG"), phone("phone.png", "PNG")}) {
        SCOPED_TRACE(path.toStdString());
        QString why;
        const QByteArray stored = Pictures::JpegFromFile(path, &why);
        ASSERT_FALSE(stored.isEmpty()) << why.toStdString();
        EXPECT_TRUE(stored.startsWith(QByteArray::fromHex("ffd8ff")));
        EXPECT_LE(stored.size(), 2 * 1024 * 1024);
        const QImage back = Pictures::Decode(stored);
        // The scale is 2000 / 7000, so the height is 5000 * 2 / 7 = 1428.6, give or take a pixel
        // of rounding. The colour border moves from 3500 to 1000, and the samples at 500 and 1500
        // lie well to either side of it.
        ASSERT_EQ(back.width(), 2000);
        EXPECT_NEAR(back.height(), 1429, 1);
        EXPECT_GT(qRed(back.pixel(500, 700)), 200);
        EXPECT_LT(qBlue(back.pixel(500, 700)), 60);
        EXPECT_GT(qBlue(back.pixel(1500, 700)), 200);
        EXPECT_LT(qRed(back.pixel(1500, 700)), 60);
    }

    const QByteArray jpeg = read(picture("small.jpg", "JPEG"));
    QByteArray huge = jpeg;   // the frame header claims 20000 x 20000 pixels
    const qsizetype sof = huge.indexOf(QByteArray::fromHex("ffc0"));
    // indexOf gives -1 when the marker is absent, and the patch below would then overwrite
    // unrelated bytes.
    ASSERT_GT(sof, 0);
    // The marker takes two bytes, the segment length two and the sample precision one, so height
    // and width start at offset 5 with two bytes each; 4e20 is 20000.
    huge.replace(sof + 5, 4, QByteArray::fromHex("4e204e20"));
    // A folder with a picture's name: the path exists but cannot be read as a file.
    QDir().mkpath(home() + QStringLiteral("/folder.jpg"));
    const struct {
        QString path;
        const char* says;
    } cases[] = {
        {bytesFile("huge.jpg", huge), "图片太大"},
        {bytesFile("cut.jpg", jpeg.left(jpeg.size() / 2)), "图片数据已损坏或不完整"},
        {bytesFile("text.png", "just some text, not a picture\n"), "不是JPG、BMP、PNG、GIF或ICO图片"},
        {bytesFile("empty.jpg", {}), "文件是空的"},
        {home() + QStringLiteral("/folder.jpg"), "这是一个文件夹"},
        {home() + QStringLiteral("/none.jpg"), "文件不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString why;
        EXPECT_TRUE(Pictures::JpegFromFile(c.path, &why).isEmpty());
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.says))) << why.toStdString();
        // The message must also name the file, so the user can tell which one failed.
        EXPECT_TRUE(why.contains(c.path)) << why.toStdString();
    }
}

TEST_F(PicturesTest, ChooserRefusesAMetafileAndDownloadWritesTheStoredBytesOrSaysWhyNot) {
    QLineEdit path;
    QPushButton choose;
    PictureBox box(nullptr, QStringLiteral("Image1"));
    PictureChooser chooser(&path, &choose, &box);
    const QString jpeg = picture("a.jpg", "JPEG");
    // Queues the answer of the file dialog that the click opens.
    Prompt::setNextFile(jpeg);
    choose.click();
    EXPECT_EQ(path.text(), jpeg);
    EXPECT_TRUE(box.hasPicture());
    // The result is an optional: empty means there is nothing to store, and value() would then
    // throw and fail the test.
    EXPECT_EQ(chooser.bytesToStore().value(), read(jpeg));

    // A metafile is refused; what was chosen before stays.
    Prompt::setNextFile(bytesFile("x.wmf", QByteArray::fromHex("d7cdc69a") + QByteArray(40, '\1')));
    choose.click();
    EXPECT_TRUE(Prompt::lastText().contains(QStringLiteral("EMF/WMF")));
    EXPECT_EQ(path.text(), jpeg);
    EXPECT_TRUE(box.hasPicture());

    // A typed path is read at the save; one that names no file stores nothing.
    const QString bmp = picture("b.bmp", "BMP");
    // Setting the text stands for typing: no dialog runs, so the file is read and converted only
    // when bytesToStore() is called.
    path.setText(bmp);
    EXPECT_TRUE(chooser.bytesToStore().value().startsWith(QByteArray::fromHex("ffd8ff")));
    path.setText(home() + QStringLiteral("/none.jpg"));
    EXPECT_FALSE(chooser.bytesToStore().has_value());

    const QString out = home() + QStringLiteral("/out.jpg");
    Prompt::setNextFile(out);
    DownloadPicture(nullptr, read(jpeg));
    EXPECT_EQ(read(out), read(jpeg));
    // Clears the recorded messages, so lastText() below can only come from the download that
    // fails.
    Prompt::reset();
    Prompt::setNextFile(home() + QStringLiteral("/no/such/folder/out.jpg"));
    DownloadPicture(nullptr, read(jpeg));
    EXPECT_TRUE(Prompt::lastText().startsWith(QStringLiteral("图片下载失败"))) << Prompt::lastText().toStdString();
}

TEST_F(PicturesTest, ViewerPagesFromTheFirstPictureAndZooms) {
    const QByteArray red = Pictures::JpegFromFile(picture("r.jpg", "JPEG", Qt::red), nullptr);
    const QByteArray blue = Pictures::JpegFromFile(picture("b.jpg", "JPEG", Qt::blue), nullptr);
    Pictures::Append(table(), QStringLiteral("A1"), QStringLiteral("1"), red);
    // The middle row holds bytes that do not decode, to show that paging stops at such a row
    // instead of skipping it or failing.
    Pictures::Append(table(), QStringLiteral("A1"), QStringLiteral("2"), QByteArrayLiteral("broken"));
    Pictures::Append(table(), QStringLiteral("A1"), QStringLiteral("3"), blue);
    Query q;
    Pictures::List(q, table(), QStringLiteral("A1"));
    TFormtpbj v(q, QStringLiteral("tp"));
    v.showCurrent();
    EXPECT_EQ(v.shownBytes(), red);
    EXPECT_EQ(v.zoom(), 50);
    drive::click(&v, "BitBtn1");
    // Compares the whole list, so this is also the only message so far. The viewer stays on the
    // first picture and does not wrap round to the last.
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("已经是第一张了")});
    EXPECT_EQ(v.shownBytes(), red);
    drive::click(&v, "BitBtn2");
    EXPECT_TRUE(v.shownBytes().isEmpty());   // undecodable: an empty view, no message
    drive::click(&v, "BitBtn2");
    EXPECT_EQ(v.shownBytes(), blue);
    drive::click(&v, "BitBtn2");
    EXPECT_EQ(Prompt::lastText(), QStringLiteral("最后一张了"));
    EXPECT_EQ(v.shownBytes(), blue);

    auto* track = v.findChild<QSlider*>("TrackBar1");
    auto* fit = v.findChild<QCheckBox*>("CheckBox1");
    // The slider drives the zoom directly, and the check box repeats the percentage in its
    // caption.
    track->setValue(120);
    EXPECT_EQ(v.zoom(), 120);
    EXPECT_EQ(fit->text(), QStringLiteral("自动比例(120%)"));
    fit->setChecked(true);
    EXPECT_FALSE(track->isEnabled());
    // With automatic scaling on, the slider is locked but still follows the zoom in use. That zoom
    // depends on the size of the view, so the two are compared with each other and not with a
    // fixed number.
    EXPECT_EQ(track->value(), v.zoom());
    fit->setChecked(false);
    EXPECT_TRUE(track->isEnabled());
    // Switching back must not leave the slider and the zoom apart, or the next move of the slider
    // would start from a wrong value.
    EXPECT_EQ(v.zoom(), track->value());
}

}  // namespace
