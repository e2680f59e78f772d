#pragma once

// The outcome of awaiting a backend call, caught whole: a coroutine cannot co_await inside a
// catch handler, and it has to check that its object still exists before it handles either way.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

template <class T>
struct Attempt {
    std::optional<T> value;       // when the call succeeded
    std::exception_ptr failure;   // when it threw
};

template <>
struct Attempt<void> {
    std::exception_ptr failure;
};

// Awaits the task and keeps what it gave or threw.
template <class T>
QCoro::Task<Attempt<T>> attempt(QCoro::Task<T> task)
{
    Attempt<T> outcome;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}
