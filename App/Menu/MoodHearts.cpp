#include "App/Menu/MoodHearts.h"

#include "App/Menu/MenuContent.h"

#include <QPainter>

#include <cmath>

MoodHearts::MoodHearts(Theme& theme, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_full(Symbols::named(QStringLiteral("heart.fill"))), m_empty(Symbols::named(QStringLiteral("heart")))
{
    const QSizeF one = (m_full ? m_full->size : QSizeF(1, 1)) * heartSize;
    m_step = one.width() + heartSpacing;
    setFixedSize(int(std::ceil(m_step * MenuContent::hearts - heartSpacing)), int(std::ceil(one.height())) + 2);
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
        const auto& symbol = i < m_filled ? m_full : m_empty;
        if (symbol)
            Symbols::paint(painter, *symbol, QPointF(i * m_step + symbol->size.width() * heartSize / 2, height() / 2.0), heartSize,
                           QFont::DemiBold, m_theme.colour(Theme::berry));
    }
}
