#pragma once

// Work run on Qt's global pool whose result comes back to the main thread, to a callback that
// runs only while its context object lives.

#include "Platform/Failures/Failures.h"

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// Calls work() on a pool thread, then done(result) on context's thread. Once context is gone
// nothing comes back. A failure that done lets out is noted and goes no further, as it must not
// unwind through the event loop.
template <class Work, class Done>
void inBackground(QObject& context, Work work, Done done)
{
    // The watcher is the context's child, so it goes with it.
    using Result = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Result>(&context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, &context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        try {
            done(watcher->result());
        } catch (...) {
            Platform::Failures::noteHandled("finishing picture work");
        }
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
