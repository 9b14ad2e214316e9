#include "core/ui/keyboard.h"
#include "core/ui/prompt.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A small entry dialog with an Enter chain first → second, as the program's forms have.
struct Form {
    QDialog dialog;
    QLineEdit* first = new QLineEdit(&dialog);
    QLineEdit* second = new QLineEdit(&dialog);
    QPushButton* button = new QPushButton(QStringLiteral("保存"), &dialog);
    QTimeEdit* time = new QTimeEdit(&dialog);
    QTableWidget* grid = new QTableWidget(2, 2, &dialog);
    Form() {
        Prompt::setScripted(true);
        Prompt::reset();
        auto* l = new QVBoxLayout(&dialog);
        for (QWidget* w : std::initializer_list<QWidget*>{first, second, button, time, grid}) l->addWidget(w);
        button->setAutoDefault(false);
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        time->setTime(QTime(22, 0));
        QObject::connect(first, &QLineEdit::returnPressed, second, [this] { second->setFocus(); });
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
};

}  // namespace

TEST(KeyboardConventions, EnterSelectsTheNextFieldAndPressesButtons) {
    Form f;
    f.second->setText(QStringLiteral("10000"));
    f.first->setFocus();
    QTest::keyClick(f.first, Qt::Key_Return);
    ASSERT_TRUE(f.second->hasFocus());
    QTest::keyClicks(f.second, QStringLiteral("13"));
    EXPECT_EQ(f.second->text(), QStringLiteral("13"));   // not 1000013

    // A field focused later, not by Enter, keeps the cursor where the program puts it.
    QCoreApplication::processEvents();
    f.first->setText(QStringLiteral("京A"));
    f.first->setFocus();
    f.first->end(false);
    QTest::keyClicks(f.first, QStringLiteral("001"));
    EXPECT_EQ(f.first->text(), QStringLiteral("京A001"));

    int pressed = 0;
    QObject::connect(f.button, &QPushButton::clicked, [&] { ++pressed; });
    f.button->setFocus();
    QTest::keyClick(f.button, Qt::Key_Return);
    QTest::keyClick(f.button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(pressed, 2);
    EXPECT_TRUE(f.dialog.isVisible());
}

TEST(KeyboardConventions, SeededZeroAndTypedTimesAreReplaced) {
    Form f;
    f.second->setText(QStringLiteral("0"));
    QTest::mouseClick(f.second, Qt::LeftButton);
    QTest::keyClicks(f.second, QStringLiteral("26"));
    EXPECT_EQ(f.second->text(), QStringLiteral("26"));   // not 026

    // Focused by the program (the form's first field after a save): the zero is selected too.
    f.first->setText(QStringLiteral("0"));
    f.first->setFocus();
    QTest::keyClicks(f.first, QStringLiteral("9"));
    EXPECT_EQ(f.first->text(), QStringLiteral("9"));

    // A click on the hour, then the whole time typed.
    QTest::mouseClick(f.time, Qt::LeftButton, {}, QPoint(8, f.time->height() / 2));
    QTest::keyClicks(f.time, QStringLiteral("08:30:00"));
    EXPECT_EQ(f.time->time(), QTime(8, 30));
}

TEST(KeyboardConventions, ProposalsAreTypedOverWhileTheyStand) {
    Form f;
    MarkProposalField(f.second);
    f.second->setText(QStringLiteral("1000"));
    QTest::mouseClick(f.second, Qt::LeftButton);
    QTest::keyClicks(f.second, QStringLiteral("1000"));
    EXPECT_EQ(f.second->text(), QStringLiteral("1000"));   // not 10001000

    // What the clerk typed is his: a click back puts the cursor and selects nothing.
    f.first->setFocus();
    QTest::mouseClick(f.second, Qt::LeftButton, {}, QPoint(4, f.second->height() / 2));
    EXPECT_FALSE(f.second->hasSelectedText());

    // A new proposal, focused by the program or by a click: selected again.
    f.second->setText(QStringLiteral("1500"));
    f.first->setFocus();
    f.second->setFocus();
    QTest::keyClicks(f.second, QStringLiteral("16"));
    EXPECT_EQ(f.second->text(), QStringLiteral("16"));
    f.second->setText(QStringLiteral("2026-12-18"));
    f.first->setFocus();
    QTest::mouseClick(f.second, Qt::LeftButton, {}, QPoint(4, f.second->height() / 2));
    EXPECT_EQ(f.second->selectedText(), QStringLiteral("2026-12-18"));

    // A field the program fills as it takes the focus: a click selects on its release.
    auto* late = new QLineEdit(&f.dialog);
    f.dialog.layout()->addWidget(late);
    late->show();
    MarkProposalField(late);
    struct FillOnFocus : QObject {
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::FocusIn) static_cast<QLineEdit*>(o)->setText(QStringLiteral("950"));
            return false;
        }
    } fill;
    late->installEventFilter(&fill);
    QTest::mouseClick(late, Qt::LeftButton);
    EXPECT_EQ(late->selectedText(), QStringLiteral("950"));
}

TEST(KeyboardConventions, EscAsksBeforeTypingIsThrownAway) {
    {
        Form f;
        f.first->setFocus();
        QTest::keyClick(f.first, Qt::Key_Escape);
        EXPECT_FALSE(f.dialog.isVisible());   // nothing typed: closes as before
        EXPECT_TRUE(Prompt::texts().isEmpty());
    }
    Form f;
    f.first->setFocus();
    QTest::keyClicks(f.first, QStringLiteral("A001"));
    Prompt::setNextAnswer(false);
    QTest::keyClick(f.first, Qt::Key_Escape);
    EXPECT_TRUE(f.dialog.isVisible());
    EXPECT_EQ(f.first->text(), QStringLiteral("A001"));
    EXPECT_EQ(Prompt::texts(), QStringList{QStringLiteral("输入的内容还没有保存，确定要放弃吗？")});

    // Esc in a grid cell being typed into ends the typing, not the dialog.
    f.grid->setFocus();
    f.grid->setCurrentCell(0, 0);
    QTest::keyClicks(f.grid, QStringLiteral("x"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, f.grid);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(f.dialog.isVisible());
    EXPECT_EQ(Prompt::texts().size(), 1);

    // Saved and emptied: Esc closes again without asking.
    ForgetTyping(&f.dialog);
    f.first->setFocus();
    QTest::keyClick(f.first, Qt::Key_Escape);
    EXPECT_FALSE(f.dialog.isVisible());

    // Answered 是: the typing goes and the dialog closes.
    Form g;
    QTest::keyClicks(g.second, QStringLiteral("1"));
    Prompt::setNextAnswer(true);
    QTest::keyClick(g.second, Qt::Key_Escape);
    EXPECT_FALSE(g.dialog.isVisible());

    // A picker closes on Esc whatever its search box holds.
    Form picker;
    LetEscClose(&picker.dialog);
    QTest::keyClicks(picker.first, QStringLiteral("gc"));
    QTest::keyClick(picker.first, Qt::Key_Escape);
    EXPECT_FALSE(picker.dialog.isVisible());
}
