/*
 * Builds a popup with two labels and two buttons, and works out where it opens beside a tray icon.
 * The labels follow the model through its signals, which both lead to refresh(). Each popUp()
 * sizes the panel first and places it from that size, then shows it.
 */
#include "App/MenuPanel.h"

#include "App/PetModel.h"
#include "App/RoomWindowChrome.h"
#include "App/RoundedFont.h"
#include "App/SoftButton.h"
#include "App/ThemedLabel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

QRect MenuPanel::placement(QRect icon, QSize panel, QRect screen)
{
    // QRect's right() and bottom() are one less than the true edge, hence each + 1 here.
    if (icon.isEmpty())
        return {QPoint(screen.right() + 1 - panel.width() - gap, screen.top() + gap), panel};
    const int middle = icon.left() + icon.width() / 2;
    const bool upperHalf = icon.top() + icon.height() / 2 < screen.top() + screen.height() / 2;
    QPoint at(middle - panel.width() / 2, upperHalf ? icon.bottom() + 1 + gap : icon.top() - gap - panel.height());
    // On a screen 1920 wide from 0, an icon centred at 1902 asks for x = 1762 with a 280 panel and
    // gets 1640. The inner max keeps the upper bound from falling below the lower, which
    // std::clamp forbids; a panel too large for the screen starts at its left or top edge.
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - panel.width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - panel.height())));
    return {at, panel};
}

MenuPanel::MenuPanel(Theme& theme, const RoundedFont& font, PetModel& model, std::function<void()> openSettings, std::function<void()> quit)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint),
      m_model(model),
      m_name(new ThemedLabel(theme, QString(), font.font(17, QFont::Bold), Theme::ink)),
      m_mood(new ThemedLabel(theme, QString(), font.font(13, QFont::Normal), Theme::inkSoft))
{
    new RoomWindowChrome(theme, this);
    auto* settings = new SoftButton(theme, font, QStringLiteral("Settings…"));
    auto* leave = new SoftButton(theme, font, QStringLiteral("Quit Tessiv"));
    // The popup goes before the callback runs, so it is not left open over what the callback
    // shows.
    connect(settings, &QAbstractButton::clicked, this, [this, openSettings = std::move(openSettings)] {
        hide();
        openSettings();
    });
    connect(leave, &QAbstractButton::clicked, this, [this, quit = std::move(quit)] {
        hide();
        quit();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(4);
    // The labels were made without a parent; the layout makes them children of the panel, which
    // then owns them.
    layout->addWidget(m_name);
    layout->addWidget(m_mood);
    layout->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(settings);
    buttons->addStretch();
    buttons->addWidget(leave);
    layout->addLayout(buttons);
    setFixedWidth(panelWidth);
    connect(&m_model, &PetModel::spriteChanged, this, &MenuPanel::refresh);
    connect(&m_model, &PetModel::moodLabelChanged, this, &MenuPanel::refresh);
    // The signals only report later changes, so the first texts are filled in here.
    refresh();
}

void MenuPanel::refresh()
{
    m_name->setText(m_model.sprite().name);
    m_mood->setText(m_model.moodLabel());
}

void MenuPanel::popUp(QRect icon)
{
    // The texts may have changed the height since the last opening, and placement() needs the
    // current size.
    adjustSize();
    // screenAt() gives null when the icon's centre lies on no screen; the primary screen then
    // stands in.
    const QScreen* screen = icon.isEmpty() ? QGuiApplication::primaryScreen() : QGuiApplication::screenAt(icon.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(placement(icon, size(), screen->availableGeometry()));
    show();
    raise();
    activateWindow();
}
