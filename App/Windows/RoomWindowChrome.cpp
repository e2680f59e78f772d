/*
 * Fills its own rectangle with the paper colour and, on a posted turn, gives the enclosing
 * window's palette the same colour. Both follow the theme's appearanceChanged signal.
 */
#include "App/Windows/RoomWindowChrome.h"

#include "Kit/MainThread.h"

#include <QPainter>
#include <QPalette>
#include <QPointer>

RoomWindowChrome::RoomWindowChrome(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    // The chrome is usually made before it is placed in its window.
    MainThread::post(this, [this] { adjustWindow(); });
}

void RoomWindowChrome::adjustWindow()
{
    QPointer<QWidget> window = this->window();
    if (window == this)   // not inside a window
        return;
    // The window is held weakly in case it goes first. The connection below has this chrome as its
    // context, so it ends with the chrome.
    auto paint = [this, window] {
        if (!window)
            return;
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, m_theme.colour(Theme::paper));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
    };
    paint();
    connect(&m_theme, &Theme::appearanceChanged, this, paint);
}

void RoomWindowChrome::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.colour(Theme::paper));
}
