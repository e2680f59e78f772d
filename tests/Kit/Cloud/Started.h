#pragma once

// A cloud task run to its end without a caller coroutine, its outcome kept for the test to read.
// Tasks complete on the main thread, so a test either reads the outcome at once or lets the
// event loop run with waitDone().

#include "Kit/Cloud/CloudError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>

inline void PrintTo(const CloudError& error, std::ostream* out)
{
    *out << "CloudError(" << static_cast<int>(error.kind()) << ", \"" << error.serverText() << "\")";
}

template <class T = void>
class Started {
public:
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    explicit Started(QCoro::Task<T> task)
        : m_state(std::make_shared<State>())
    {
        run(std::move(task), m_state);
    }

    [[nodiscard]] bool done() const { return m_state->done; }
    // The value of a task that succeeded (true for a task without one).
    [[nodiscard]] const std::optional<Value>& value() const { return m_state->value; }
    [[nodiscard]] const std::optional<CloudError>& error() const { return m_state->error; }
    // The description of anything thrown that is not a CloudError: a broken promise of the backend.
    [[nodiscard]] const std::optional<std::string>& otherFailure() const { return m_state->other; }

    bool waitDone(int milliseconds = 2000) const
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!m_state->done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return m_state->done;
    }

private:
    struct State {
        bool done = false;
        std::optional<Value> value;
        std::optional<CloudError> error;
        std::optional<std::string> other;
    };

    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value = true;
            } else {
                state->value = co_await std::move(task);
            }
        } catch (const CloudError& e) {
            state->error = e;
        } catch (const std::exception& e) {
            state->other = e.what();
        } catch (...) {
            state->other = "not an exception";
        }
        state->done = true;
    }

    std::shared_ptr<State> m_state;
};
