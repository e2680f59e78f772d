#pragma once

// Work handed to a pool of background threads at low priority, awaited by a coroutine on the main
// thread. The pool bounds how much of that work runs at once.
//
// The task goes to the pool through PoolHandOver and its result comes back under a mutex of its
// own, so that ThreadSanitizer sees both hand-overs: the locks inside Qt's pool and futures are
// invisible to it.

#include "Kit/PoolHandOver.h"

#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace Background {

namespace detail {

// What the work gave, handed back under the mutex: Qt's future only signals that it is there.
template <class T>
struct Outcome {
    std::mutex mutex;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr failure;
};

}   // namespace detail

// Runs fn() on one of the pool's threads and gives what it returned, or throws what it threw.
template <class Fn>
[[nodiscard]] QCoro::Task<std::invoke_result_t<Fn>> run(QThreadPool& pool, Fn fn)
{
    using T = std::invoke_result_t<Fn>;
    const auto outcome = std::make_shared<detail::Outcome<T>>();
    const auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    PoolHandOver::queue(pool, [outcome, promise, fn = std::move(fn)]() mutable {
        QThread::currentThread()->setPriority(QThread::LowPriority);
        {
            const std::lock_guard lock(outcome->mutex);
            try {
                if constexpr (std::is_void_v<T>) {
                    fn();
                    outcome->value = true;
                } else {
                    outcome->value.emplace(fn());
                }
            } catch (...) {
                outcome->failure = std::current_exception();
            }
        }
        promise->start();
        promise->finish();
    });
    co_await done;
    const std::lock_guard lock(outcome->mutex);
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*outcome->value);
}

}   // namespace Background
