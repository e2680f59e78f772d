#pragma once

// Hands work to the thread of a context object (the main thread for every service) on a later turn
// of its event loop. The call is dropped when the context is destroyed first, so a result can never
// reach a deleted service. Posting from the main thread itself defers to the next turn, which is
// how a task that must start later than its caller is started.

#include "Platform/Failures/Failures.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace MainThread {

template <class Fn>
void post(QObject* context, Fn&& fn)
{
    QMetaObject::invokeMethod(
        context,
        [f = std::forward<Fn>(fn)]() mutable {
            // An exception must not unwind through the event loop; work that can fail publishes
            // its own error before it gets here.
            try {
                f();
            } catch (...) {
                Platform::Failures::noteHandled("work handed to the main thread");
            }
        },
        Qt::QueuedConnection);
}

}   // namespace MainThread
