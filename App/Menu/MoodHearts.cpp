/*
 * Draws a row of heart symbols and repaints it when the count or the theme's appearance changes.
 * The widget's size is settled once, from the filled symbol's width.
 */
#include "App/Menu/MoodHearts.h"

#include "App/Menu/MenuContent.h"

#include <QPainter>

#include <cmath>

MoodHearts::MoodHearts(Theme& theme, double size, int spacing, QWidget* parent)
    : QWidget(parent),
      m_theme(theme),
      m_full(Symbols::named(QStringLiteral("heart.fill"))),
      m_empty(Symbols::named(QStringLiteral("heart"))),
      m_size(size)
{
    // Symbol sizes are scaled by m_size, and a missing symbol counts as a square of that side so
    // the row keeps its room.
    const QSizeF one = (m_full ? m_full->size : QSizeF(1, 1)) * m_size;
    m_step = one.width() + spacing;
    // The last heart has no gap after it: five hearts 10 wide with spacing 2 give 5 * 12 - 2 = 58.
    setFixedSize(int(std::ceil(m_step * MenuContent::hearts - spacing)), int(std::ceil(one.height())) + 2);
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void MoodHearts::setFilled(int filled)
{
    if (filled != m_filled) {
        m_filled = filled;
        update();
    }
}

void MoodHearts::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < MenuContent::hearts; ++i) {
        // The count is never clamped: zero or less fills none, and a count past the row fills all.
        const auto& symbol = i < m_filled ? m_full : m_empty;
        if (symbol)
            Symbols::paint(painter, *symbol, QPointF(i * m_step + symbol->size.width() * m_size / 2, height() / 2.0), m_size,
                           QFont::DemiBold, m_theme.colour(Theme::berry));
    }
}
