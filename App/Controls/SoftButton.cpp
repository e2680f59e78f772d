/*
 * Keeps the capsule look in SoftButtonStyle, which measures and paints with no widget of its own,
 * and lets SoftButton add state and animation. Press and release ease m_scale, and each step
 * repaints through the style with the new scale. The size hint ignores the scale, so pressing a
 * button does not disturb the layout around it.
 */
#include "App/Controls/SoftButton.h"

#include "App/Look/RoundedFont.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

QFont SoftButtonStyle::font(const RoundedFont& rounded)
{
    return rounded.font(13, QFont::DemiBold);
}

QSize SoftButtonStyle::sizeFor(const QString& text, const QFont& font) const
{
    const QFontMetricsF metrics(font);
    // Text measuring 50.3 by 15.2 gives 51 + 28 = 79 by 16 + 14 = 30.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 2 * paddingX,
            static_cast<int>(std::ceil(metrics.height())) + 2 * paddingY};
}

void SoftButtonStyle::paint(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const Theme& theme,
                            bool enabled, double scale) const
{
    // The painter belongs to the caller, so the opacity, transform, pen and font set below are
    // undone by the restore at the end.
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setOpacity(enabled ? 1 : disabledOpacity);
    // Moving the centre to the origin and back makes the scaling hold the centre still: at 0.96 a
    // 100-wide capsule draws in by 2 on either side.
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.translate(-rect.center());
    QPainterPath shape;
    shape.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(shape, theme.colour(prominent ? Theme::berry : Theme::wash));
    painter.setPen(prominent ? QColor(Qt::white) : theme.colour(Theme::berry));
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

SoftButton::SoftButton(Theme& theme, const RoundedFont& font, const QString& text, SoftButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_style(style), m_press(new QVariantAnimation(this))
{
    setText(text);
    setFont(SoftButtonStyle::font(font));
    // A default that an owner may override, as PrimaryButton does to stretch its button.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_press->setDuration(SoftButtonStyle::pressAnimationMs);
    m_press->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        update();
    });
    // Copied into both slots below, since this local is gone once the constructor returns. It
    // starts from the current scale, so letting go at 0.98 eases back from there instead of first
    // jumping to 0.96.
    auto pressTo = [this](double scale) {
        m_press->stop();
        m_press->setStartValue(m_scale);
        m_press->setEndValue(scale);
        m_press->start();
    };
    connect(this, &QAbstractButton::pressed, this, [pressTo] { pressTo(SoftButtonStyle::pressedScale); });
    connect(this, &QAbstractButton::released, this, [pressTo] { pressTo(1); });
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize SoftButton::sizeHint() const
{
    return m_style.sizeFor(text(), font());
}

void SoftButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_style.paint(painter, QRectF(rect()), text(), font(), m_theme, isEnabled(), m_scale);
}
