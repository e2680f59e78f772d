/*
 * Shows one page in a parentless window of fixed size and starts a system move from presses on its
 * background. present() settles whether to centre before it shows the window, since the answer
 * depends on visibility.
 */
#include "App/Windows/RoomWindow.h"

#include "App/Windows/RoomWindowChrome.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

RoomWindow::RoomWindow(const QString& title, QSize size, QWidget* page)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    setFixedSize(size);
}

void RoomWindow::present(Placement placement)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool centre = placement == Placement::centredWhenHidden ? !isVisible() : !m_shownBefore;
    m_shownBefore = true;
    // A 400 by 300 window on a 1920 by 1080 area at the origin goes to 959 - 199 = 760 and 539 -
    // 149 = 390.
    if (centre && screen)
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void RoomWindow::mousePressEvent(QMouseEvent* event)
{
    // Presses that no control took land here: the background moves the window.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
}

QWidget* roomPage(Theme& theme, QSize size, std::initializer_list<QWidget*> parts)
{
    // The chrome is the page's first child, so it lies beneath the parts; no layout manages it,
    // hence the explicit size.
    auto* page = new QWidget;
    (new RoomWindowChrome(theme, page))->resize(size);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 44, 32, 26);
    layout->setSpacing(18);
    for (QWidget* part : parts)
        layout->addWidget(part, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}
