#pragma once

// The one owner of a top-level window, which has no parent to end it: the window is deleted with
// its owner unless something deleted it first, which the owner notices and reads as no window.

#include <QPointer>

#include <memory>

template <typename Window>
class OwnedWindow {
public:
    OwnedWindow() = default;
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;
    ~OwnedWindow() { std::unique_ptr<Window> ended(m_window.data()); }

    [[nodiscard]] Window* get() const { return m_window.data(); }
    [[nodiscard]] Window* operator->() const { return m_window.data(); }
    explicit operator bool() const { return !m_window.isNull(); }

    // Takes window over; the one held before is deleted.
    void reset(Window* window = nullptr)
    {
        std::unique_ptr<Window> ended(m_window.data());
        m_window = window;
    }
    // Gives the window up, for a caller that ends it later.
    [[nodiscard]] Window* release()
    {
        Window* window = m_window.data();
        m_window = nullptr;
        return window;
    }

private:
    QPointer<Window> m_window;
};
