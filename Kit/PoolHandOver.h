#pragma once

// Hands a task to a Qt thread pool so that ThreadSanitizer sees the hand-over. Qt is not built for
// it, so the lock with which the pool passes a task to one of its threads is invisible to it, and
// everything the posting thread wrote for the task would look raced. The task is released to the
// checker before the pool takes it and acquired on the thread that runs it; nothing changes
// without the checker.

#include <QThreadPool>

#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace PoolHandOver {

// What one thread did before released(tag) happens, for the checker, before what another does
// after acquired(tag).
inline void released([[maybe_unused]] void* tag)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(tag);
#endif
}

inline void acquired([[maybe_unused]] void* tag)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(tag);
#endif
}

template <class Task>
void queue(QThreadPool& pool, Task task)
{
    Task* owned = std::make_unique<Task>(std::move(task)).release();
    released(owned);
    pool.start([owned] {
        acquired(owned);
        const std::unique_ptr<Task> running(owned);
        (*running)();
    });
}

}   // namespace PoolHandOver
