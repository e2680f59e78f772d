#pragma once

// The pet panel's content: one drag handle over its whole area (the pet's drawing inside takes no
// mouse input). A press shows the closed hand until its release. Pointer positions are handed on
// in Qt's global coordinates.

#include <QPointF>
#include <QWidget>

#include <functional>

class DragView : public QWidget {
    Q_OBJECT
public:
    explicit DragView(QWidget* parent = nullptr);
    ~DragView() override;

    std::function<void(QPointF)> onDown;
    std::function<void(QPointF)> onDrag;
    std::function<void()> onUp;
    std::function<void(bool)> onVisible;   // shown or hidden on screen

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void release();
    bool m_pressed = false;
};
