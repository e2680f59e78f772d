#pragma once

// The one compare-assign-emit step of every observable service: a field changes on the main
// thread only, and its change signal is emitted only when the value really changed.

#include <QObject>
#include <QThread>

#include <type_traits>
#include <utility>

namespace Observable {

// Sets self->*field to value and emits self->*signal when it differs. The signal may take the new
// value or nothing. Returns whether it changed.
template <class Object, class Field, class Value, class Signal>
bool publish(Object* self, Field& field, Value&& value, Signal signal)
{
    Q_ASSERT(self->thread() == QThread::currentThread());
    if (field == value)
        return false;
    field = std::forward<Value>(value);
    if constexpr (std::is_invocable_v<Signal, Object*, const Field&>)
        Q_EMIT (self->*signal)(field);
    else
        Q_EMIT (self->*signal)();
    return true;
}

}   // namespace Observable
