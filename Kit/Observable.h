#pragma once

// The one compare-assign-emit step of every observable service: a field changes on the main
// thread only, and its change signal is emitted only when the value really changed. Models whose
// every assignment counts (also of an equal value) announce instead.

#include <QObject>
#include <QThread>

#include <type_traits>
#include <utility>

namespace Observable {

namespace detail {

template <class Object, class Field, class Signal>
void emitChange(Object* self, const Field& field, Signal signal)
{
    if constexpr (std::is_invocable_v<Signal, Object*, const Field&>)
        Q_EMIT (self->*signal)(field);
    else
        Q_EMIT (self->*signal)();
}

}   // namespace detail

// Sets self->*field to value and emits self->*signal when it differs. The signal may take the new
// value or nothing. Returns whether it changed.
template <class Object, class Field, class Value, class Signal>
bool publish(Object* self, Field& field, Value&& value, Signal signal)
{
    Q_ASSERT(self->thread() == QThread::currentThread());
    if (field == value)
        return false;
    field = std::forward<Value>(value);
    detail::emitChange(self, field, signal);
    return true;
}

// Sets the field and emits its signal whether or not the value changed, for observers that count
// assignments; those that want changes only filter equal values themselves.
template <class Object, class Field, class Value, class Signal>
void announce(Object* self, Field& field, Value&& value, Signal signal)
{
    Q_ASSERT(self->thread() == QThread::currentThread());
    field = std::forward<Value>(value);
    detail::emitChange(self, field, signal);
}

}   // namespace Observable
