#pragma once

// Text cursors blink for a while after the last key press or click and then stay lit, as the
// GNOME desktop has them by default: a window left open with a text field in focus (the sign-in
// window of a signed-out user, say) would otherwise repaint the field, and the card shadow
// under it, twice a second for as long as it stays open. One instance watches the application's
// input; ending it restores the desktop's flash time. Main thread only.

#include <QObject>
#include <QTimer>

#include <chrono>

class CursorBlink : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    explicit CursorBlink(std::chrono::milliseconds timeout = defaultTimeout, QObject* parent = nullptr);
    ~CursorBlink() override;

    [[nodiscard]] bool isBlinking() const { return !m_resting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rest();

    int m_flashTime;   // the desktop's, in milliseconds
    bool m_resting = false;
    QTimer m_quiet;
};
