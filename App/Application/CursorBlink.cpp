/*
 * Switches the application-wide cursor flash time between the value read at construction and zero.
 * An event filter on the application restarts a single-shot timer on input, and its timeout calls
 * rest(). The QApplication must exist before an instance is made.
 */
#include "App/Application/CursorBlink.h"

#include <QApplication>
#include <QEvent>

CursorBlink::CursorBlink(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_flashTime(QApplication::cursorFlashTime())
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(timeout);
    connect(&m_quiet, &QTimer::timeout, this, &CursorBlink::rest);
    qApp->installEventFilter(this);
    m_quiet.start();
}

CursorBlink::~CursorBlink()
{
    qApp->removeEventFilter(this);
    if (m_resting)
        QApplication::setCursorFlashTime(m_flashTime);
}

bool CursorBlink::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
    case QEvent::InputMethod:
        if (m_resting) {
            m_resting = false;
            QApplication::setCursorFlashTime(m_flashTime);
        }
        // Restarting a running timer for every key of a burst costs nothing worth a check.
        m_quiet.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CursorBlink::rest()
{
    // With a flash time of zero or less there is no blinking to stop; m_resting stays false, so
    // nothing is restored later.
    if (m_flashTime <= 0)
        return;
    m_resting = true;
    QApplication::setCursorFlashTime(0);
}
