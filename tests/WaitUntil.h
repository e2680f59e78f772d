#pragma once

// Runs the event loop until the condition holds or the time is up, and tells which. Qt's own
// QTRY_ macros report to QTest, which a GoogleTest program never hears from.

#include <QDeadlineTimer>
#include <QTest>

template <class Condition>
bool waitUntil(Condition condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}
