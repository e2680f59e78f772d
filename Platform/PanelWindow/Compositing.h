#pragma once

// Whether a compositing manager blends windows on the screen, so that a translucent window shows
// the desktop through its clear pixels.
// Promise: on Qt's xcb platform, isActive says whether the X screen's _NET_WM_CM_S<n> selection has
// an owner (the compositing manager's own claim), and activeChanged follows the owner's coming and
// going through XFixes' selection events, which the X server sends: nothing polls. On any other
// platform (Wayland, offscreen) windows are always composited, and isActive is always true.

#include <QObject>

#include <memory>

namespace Platform::PanelWindow {

class Compositing : public QObject {
    Q_OBJECT
public:
    explicit Compositing(QObject* parent = nullptr);
    ~Compositing() override;

    [[nodiscard]] bool isActive() const { return m_isActive; }

Q_SIGNALS:
    void activeChanged(bool active);

private:
    class Watch;
    void recheck();

    bool m_isActive = true;
    std::unique_ptr<Watch> m_watch;   // nothing off X11
};

}   // namespace Platform::PanelWindow
