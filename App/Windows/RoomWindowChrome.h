#pragma once

// What a window of the application puts behind its content: the paper-coloured background. The
// window manager keeps the window's own title bar and frame; on a later turn of the main loop,
// once the chrome sits in a window, that window's background becomes paper too (and follows the
// appearance), so no other colour shows at its edges while it resizes.

#include "App/Look/Theme.h"

#include <QWidget>

class RoomWindowChrome : public QWidget {
    Q_OBJECT
public:
    explicit RoomWindowChrome(Theme& theme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void adjustWindow();

    Theme& m_theme;
};
