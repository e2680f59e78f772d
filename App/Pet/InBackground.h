#pragma once

// Work run on Qt's global pool whose result comes back to the main thread, to a callback that
// runs only while its context object lives.

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// Calls work() on a pool thread, then done(result) on context's thread. Once context is gone
// nothing comes back; done must not throw into the event loop and any failure it lets out is
// dropped there.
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
        }
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
