#include "App/Controls/ToggleSwitch.h"

#include <QPainter>
#include <QVariantAnimation>

ToggleSwitch::ToggleSwitch(Theme& theme, const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_slide(new QVariantAnimation(this))
{
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(size);
    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toDouble();
        update();
    });
    // A change made while hidden (the preference changed elsewhere) shows at once, without a slide.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        m_slide->stop();
        if (!isVisible()) {
            m_position = on ? 1 : 0;
            return;
        }
        m_slide->setStartValue(m_position);
        m_slide->setEndValue(on ? 1.0 : 0.0);
        m_slide->start();
    });
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : 0.45);
    const QRectF track = QRectF(rect());
    const double radius = track.height() / 2;
    QColor off = m_theme.colour(Theme::line);
    QColor on = m_theme.colour(Theme::berry);
    const auto mix = [&](int a, int b) { return static_cast<int>(a + (b - a) * m_position); };
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(mix(off.red(), on.red()), mix(off.green(), on.green()), mix(off.blue(), on.blue())));
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 2 * knobInset;
    const double x = knobInset + (track.width() - knob - 2 * knobInset) * m_position;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, knobInset, knob, knob));
}
