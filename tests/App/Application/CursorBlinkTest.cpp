/*
 * Checks that a text cursor blinks only for a while after input. A focused field has its paint
 * events counted in three phases: blinking after focus, at rest once the timeout passes, and
 * blinking again after a key. The flash time is application-wide state, so the test sets its own
 * value first and puts the desktop's back at the end.
 */
#include "App/Application/CursorBlink.h"

#include "tests/WaitUntil.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Counts the paints a widget gets.
struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

}   // namespace

TEST(CursorBlink, AFocusedFieldRestsAfterTheTimeoutAndBlinksAgainOnAKey)
{
    const int desktop = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(100);
    {
        CursorBlink blink(std::chrono::milliseconds(300));
        QLineEdit field;
        Paints paints;
        field.installEventFilter(&paints);
        field.show();
        field.activateWindow();
        field.setFocus();
        ASSERT_TRUE(waitUntil([&] { return field.hasFocus(); }, 2000));
        // The focus itself counts as input: the field blinks from here for the timeout.
        QTest::qWait(150);
        EXPECT_GT(paints.count, 1) << "blinking";

        ASSERT_TRUE(waitUntil([&] { return !blink.isBlinking(); }, 2000));
        // Lets a repaint still queued from the stop arrive before the count is reset.
        QTest::qWait(50);
        paints.count = 0;
        QTest::qWait(400);
        EXPECT_EQ(paints.count, 0) << "the cursor stays lit";

        QTest::keyClick(&field, Qt::Key_A);
        EXPECT_TRUE(blink.isBlinking());
        EXPECT_EQ(QApplication::cursorFlashTime(), 100);
        paints.count = 0;
        QTest::qWait(150);
        // With a 100 ms flash time the cursor toggles every 50 ms, so 150 ms holds about three
        // repaints.
        EXPECT_GT(paints.count, 1) << "blinking again";
        ASSERT_TRUE(waitUntil([&] { return !blink.isBlinking(); }, 2000));
    }
    EXPECT_EQ(QApplication::cursorFlashTime(), 100) << "the desktop's flash time is back";
    QApplication::setCursorFlashTime(desktop);
}
