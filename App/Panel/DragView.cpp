/*
 * Turns left-button presses into down, drag and up callbacks, each of which may be unset.
 * m_pressed pairs every cursor override with one restore, and both the button's release and hiding
 * the widget end a press through release().
 */
#include "App/Panel/DragView.h"

#include <QGuiApplication>
#include <QMouseEvent>

DragView::DragView(QWidget* parent) : QWidget(parent) {}

DragView::~DragView()
{
    // A press cut short by the panel going away still gives the cursor back.
    if (m_pressed)
        QGuiApplication::restoreOverrideCursor();
}

void DragView::mousePressEvent(QMouseEvent* event)
{
    // Override cursors stack in Qt, so a second press must not push another one.
    if (event->button() != Qt::LeftButton || m_pressed)
        return;
    m_pressed = true;
    QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
    if (onDown)
        onDown(event->globalPosition());
}

void DragView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && onDrag)
        onDrag(event->globalPosition());
}

void DragView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        release();
}

void DragView::release()
{
    if (!m_pressed)
        return;
    // Cleared before onUp runs, so a callback that hides the widget does not end the press twice.
    m_pressed = false;
    QGuiApplication::restoreOverrideCursor();
    if (onUp)
        onUp();
}

void DragView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (onVisible)
        onVisible(true);
}

void DragView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hiding in mid-press reports onUp before onVisible(false).
    release();
    if (onVisible)
        onVisible(false);
}
