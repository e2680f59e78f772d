#pragma once

// Where the pointer is, in global screen points with y upwards (the coordinates of the pet's
// rules), read by the pet model on every tick.

#include <QPointF>

#include <optional>

class PointerSource {
public:
    virtual ~PointerSource() = default;
    [[nodiscard]] virtual QPointF position() const = 0;
};

// The desktop's pointer. On X11 the server tells the global position at any time. A Wayland
// compositor tells a window only where the pointer is over it, so there the pet panel reports the
// last position it saw and that is the answer (the origin before the first report).
class DesktopPointer final : public PointerSource {
public:
    DesktopPointer();

    [[nodiscard]] QPointF position() const override;
    // From the pet panel, in global screen points with y upwards.
    void sawPointer(QPointF position) { m_lastSeen = position; }

private:
    bool m_global;
    QPointF m_lastSeen;
};
