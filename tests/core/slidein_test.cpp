#include "core/ui/slidein.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(SlideIn, StacksAtTheBottomRightAndClosesAll) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    SlideIn* a = SlideIn::show("到期提示(有保险到期)", "到期提示:有保险到期3条记录未处理请点击进入\r\n\r\n");
    SlideIn* b = SlideIn::show("到期提示(有保养到期)", "到期提示:有保养到期1条\r\n\r\n");
    EXPECT_EQ(a->size(), QSize(400, 300));
    EXPECT_EQ(a->restingPos(), QPoint(area.right() + 1 - 400, area.bottom() + 1 - 300));
    EXPECT_EQ(b->restingPos(), QPoint(area.right() + 1 - 400, area.bottom() + 1 - 600));
    EXPECT_TRUE(a->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(SlideIn::openWindows().size(), 2);

    // Closing the lower one lets the upper one move down.
    a->close();
    QTest::qWait(10);
    EXPECT_EQ(b->restingPos(), QPoint(area.right() + 1 - 400, area.bottom() + 1 - 300));
    SlideIn::closeAll();
    EXPECT_TRUE(SlideIn::openWindows().isEmpty());
}

TEST(SlideIn, ClickRunsTheCallbackAndTimeOutCloses) {
    int clicks = 0;
    SlideIn::Options o;
    o.onClick = [&] { ++clicks; };
    SlideIn* s = SlideIn::show("标题", "内容", o);
    QTest::mouseClick(s, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(SlideIn::openWindows().isEmpty());

    SlideIn::Options timed;
    timed.width = 140;
    timed.height = 220;
    timed.timeoutMs = 50;
    SlideIn* t = SlideIn::show("车辆状态：可用", "车牌号：京A001\r\n", timed);
    EXPECT_EQ(t->size(), QSize(140, 220));
    EXPECT_TRUE(QTest::qWaitFor([] { return SlideIn::openWindows().isEmpty(); }, 10000));
    SlideIn* stays = SlideIn::show("标题", "内容");
    QTest::qWait(100);
    EXPECT_EQ(SlideIn::openWindows(), QList<SlideIn*>{stays});
    SlideIn::closeAll();
}

TEST(SlideIn, ThreeRemindersOnASmallScreenAreAllVisible) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(area.height(), 3 * 300);   // three do not fit in one column
    QList<SlideIn*> shown;
    for (const char* t : {"到期提示(有保险到期)", "到期提示(有保养到期)", "到期提示(有年检到期)"})
        shown << SlideIn::show(QString::fromUtf8(t), "到期提示\r\n\r\n");
    for (int i = 0; i < shown.size(); ++i) {
        const QRect r(shown[i]->restingPos(), shown[i]->size());
        EXPECT_TRUE(area.contains(r)) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(r.intersects(QRect(shown[j]->restingPos(), shown[j]->size()))) << i << " covers " << j;
    }
    // Closing the first lets the others close ranks without covering each other.
    shown[0]->close();
    QTest::qWait(10);
    const QRect b(shown[1]->restingPos(), shown[1]->size()), c(shown[2]->restingPos(), shown[2]->size());
    EXPECT_FALSE(b.intersects(c));
    EXPECT_EQ(b.bottomRight(), area.bottomRight());
    SlideIn::closeAll();
}

TEST(SlideIn, AFittedOneShowsEveryLineOfItsText) {
    // The board's window of a vehicle that is out: seven vehicle lines and four of its trip.
    const QString text = QStringLiteral(
        "车牌号：京A001\r\n车型号：解放J6\r\n颜色：红\r\n类型：货车\r\n载重吨：30\r\n座位数：3\r\n油耗：32\r\n"
        "出车时间：2024-03-05 08:30:00\r\n目的地：宁波港务集团北仑第二集装箱码头\r\n出车原因：送货\r\n"
        "预计回车时间：2024-03-06 18:00:00");
    SlideIn::Options o;
    o.width = 140;
    o.height = 220;
    o.fitText = true;
    SlideIn* fitted = SlideIn::show("车辆状态：出车", text, o);
    EXPECT_GT(fitted->height(), 220);
    EXPECT_GE(fitted->height(), 11 * 12 + 20);   // eleven lines of 12-pixel text under the title
    EXPECT_GT(fitted->width(), 140);
    EXPECT_LE(fitted->width(), std::max(140, QGuiApplication::primaryScreen()->availableGeometry().width() / 3));
    // A short text keeps the size asked for.
    SlideIn* small = SlideIn::show("车辆状态：可用", "车牌号：京A001\r\n", o);
    EXPECT_EQ(small->size(), QSize(140, 220));
    SlideIn::closeAll();
}

TEST(SlideIn, GivesWayToAModalDialogAndComesBackAfterIt) {
    SlideIn* before = SlideIn::show("挂靠到期数据提醒", "有挂靠到期数据1条\r\n\r\n");
    const QPoint place = before->restingPos();
    SlideIn* during = nullptr;
    bool beforeShownInDialog = true, duringShownInDialog = true;
    QDialog dialog;
    QTimer::singleShot(20, &dialog, [&] {
        beforeShownInDialog = before->isVisible();
        // One that comes while the dialog is open waits for it too.
        during = SlideIn::show("二保提示(有二保到期)", "有二保到期2条\r\n\r\n");
        duringShownInDialog = during->isVisible();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_FALSE(beforeShownInDialog);
    EXPECT_FALSE(duringShownInDialog);
    QTest::qWait(20);
    ASSERT_EQ(SlideIn::openWindows().size(), 2);
    EXPECT_TRUE(before->isVisible());
    EXPECT_TRUE(during->isVisible());
    EXPECT_EQ(before->restingPos(), place);
    // Back, they take clicks again.
    QTest::mouseClick(before, Qt::LeftButton);
    EXPECT_EQ(SlideIn::openWindows().size(), 1);
    SlideIn::closeAll();
}

// A preview is a dialog-type window that is not modal: the slide-ins give way to it as well.
TEST(SlideIn, GivesWayToAnOpenPreviewWindow) {
    SlideIn* slide = SlideIn::show("挂靠到期数据提醒", "有挂靠到期数据1条\r\n\r\n");
    ASSERT_TRUE(slide->isVisible());
    auto* preview = new QWidget(nullptr, Qt::Dialog);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    QTest::qWait(20);
    EXPECT_FALSE(slide->isVisible());
    // A slide-in that comes while it is open waits for it too.
    SlideIn* later = SlideIn::show("二保提示(有二保到期)", "有二保到期2条\r\n\r\n");
    EXPECT_FALSE(later->isVisible());
    preview->close();
    QTest::qWait(20);
    EXPECT_TRUE(slide->isVisible());
    EXPECT_TRUE(later->isVisible());
    SlideIn::closeAll();
}
