#pragma once

// Work handed to a pool of background threads at low priority, whose result a coroutine on the
// main thread awaits as a future. The pool bounds how much of that work runs at once.

#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace Background {

// Runs fn() on one of the pool's threads; a throw reaches whoever reads the future's result.
template <class Fn>
[[nodiscard]] QFuture<std::invoke_result_t<Fn>> run(QThreadPool& pool, Fn fn)
{
    using T = std::invoke_result_t<Fn>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    pool.start([promise, fn = std::move(fn)]() mutable {
        QThread::currentThread()->setPriority(QThread::LowPriority);
        promise->start();
        try {
            if constexpr (std::is_void_v<T>)
                fn();
            else
                promise->addResult(fn());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

}   // namespace Background
