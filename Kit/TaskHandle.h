#pragma once

// The handle of a task started on the next turn of the main loop, as a task of a service starts
// later than the call that made it. It tells whether the task has run to its end; it neither
// awaits nor cancels it, and holding it keeps nothing alive.

#include "Kit/MainThread.h"
#include "Platform/Failures/Failures.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <utility>

class TaskHandle {
public:
    // Calls make() on the next turn of context's thread and runs the task it returns to its end.
    // When context is destroyed first the task never starts. The task's failure, if any, is
    // dropped: a service's task publishes its own errors.
    template <class Make>
    static TaskHandle start(QObject* context, Make make)
    {
        TaskHandle handle;
        MainThread::post(context, [done = handle.m_done, make = std::move(make)]() mutable {
            QCoro::Task<> task = make();
            run(std::move(task), std::move(done));
        });
        return handle;
    }

    [[nodiscard]] bool isDone() const { return *m_done; }

private:
    TaskHandle() = default;

    static QCoro::Task<> run(QCoro::Task<> task, std::shared_ptr<bool> done)
    {
        try {
            co_await std::move(task);
        } catch (...) {
            Platform::Failures::noteHandled("a task nobody waits for");
        }
        *done = true;
    }

    std::shared_ptr<bool> m_done = std::make_shared<bool>(false);
};
