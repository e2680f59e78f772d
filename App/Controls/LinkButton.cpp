/*
 * Paints a text-only button by hand and passes each click to a stored callback. The size hint and
 * the painting read the same widget font and text, so they agree on the space needed. The colour
 * is looked up on each paint, so a theme change needs only a repaint.
 */
#include "App/Controls/LinkButton.h"

#include "App/Look/RoundedFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

LinkButton::LinkButton(Theme& theme, const RoundedFont& font, const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_action(std::move(action))
{
    setText(title);
    setFont(font.font(size, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a button without an action ignores the
        // click.
        if (m_action)
            m_action();
    });
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up so fractions are not cut off: an advance of 40.2 gives 41 + 2 = 43.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2, static_cast<int>(std::ceil(metrics.height()))};
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // isEnabled() is false also when a container around the button is disabled.
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    painter.setPen(m_theme.colour(Theme::berry));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
