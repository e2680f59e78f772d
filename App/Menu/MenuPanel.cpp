#include "App/Menu/MenuPanel.h"

#include "App/Menu/MenuView.h"
#include "App/Windows/RoomWindowChrome.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

QRect MenuPanel::placement(QRect icon, QSize panel, QRect screen)
{
    if (icon.isEmpty())
        return {QPoint(screen.right() + 1 - panel.width() - gap, screen.top() + gap), panel};
    const int middle = icon.left() + icon.width() / 2;
    const bool upperHalf = icon.top() + icon.height() / 2 < screen.top() + screen.height() / 2;
    QPoint at(middle - panel.width() / 2, upperHalf ? icon.bottom() + 1 + gap : icon.top() - gap - panel.height());
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - panel.width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - panel.height())));
    return {at, panel};
}

MenuPanel::MenuPanel(Theme& theme, MenuView* view) : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_view(view)
{
    new RoomWindowChrome(theme, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);   // the panel grows and shrinks with its content
    layout->addWidget(m_view);
}

void MenuPanel::popUp(QRect icon)
{
    m_icon = icon;
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
}

void MenuPanel::place()
{
    const QScreen* screen = m_icon.isEmpty() ? QGuiApplication::primaryScreen() : QGuiApplication::screenAt(m_icon.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect target = placement(m_icon, size(), screen->availableGeometry());
    if (pos() != target.topLeft())
        move(target.topLeft());
}

void MenuPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The content sets the size (a row that comes or goes, text laid out on showing): a panel
    // above a tray at the bottom would otherwise float off the icon or run over it.
    if (isVisible())
        place();
}
