/*
 * Maps a span of numbers onto the integer positions 0 to 1000 of QAbstractSlider and draws the
 * result. The position held by the base class is the one stored state: number() derives the number
 * from it, and painting goes through number() and knobCentre(). Presses and drags run the other
 * way, turning a pointer x into a position with position() and storing it with setValue(), whose
 * change signal is passed on as `moved`.
 */
#include "App/Settings/RoomSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

RoomSlider::RoomSlider(Theme& theme, double minimum, double maximum, ThemeColour tint, int width, QWidget* parent)
    : QAbstractSlider(parent), m_theme(theme), m_minimum(minimum), m_maximum(maximum), m_tint(tint)
{
    setOrientation(Qt::Horizontal);
    setRange(0, steps);
    setSingleStep(steps / 100);
    setPageStep(steps / 10);
    setFixedSize(width, height);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // number() is already up to date here, because the base class stores the position before it
    // signals the change.
    connect(this, &QAbstractSlider::valueChanged, this, [this] { Q_EMIT moved(number()); });
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

double RoomSlider::number() const
{
    // The span is a double, so the division keeps its fraction: from 0.5 to 2.0, position 500
    // gives 0.5 + 1.5 * 500 / 1000 = 1.25. The two ends must differ, since other methods divide by
    // the span.
    return m_minimum + (m_maximum - m_minimum) * value() / steps;
}

void RoomSlider::setShownValue(double number)
{
    const double share = std::isfinite(number) ? std::clamp((number - m_minimum) / (m_maximum - m_minimum), 0.0, 1.0) : 0.0;
    // Holds back valueChanged, and with it `moved`, so showing a stored value is not reported as a
    // change made by the user.
    const QSignalBlocker quiet(this);
    setValue(int(std::lround(share * steps)));
    update();
}

double RoomSlider::knobCentre(double number) const
{
    const double share = std::clamp((number - m_minimum) / (m_maximum - m_minimum), 0.0, 1.0);
    // The knob stays whole inside the widget, so its centre travels from 8 to width - 8. At a
    // width of 216 the travel is 200, and a share of a half lands at 8 + 100 = 108.
    return knob / 2 + (width() - knob) * share;
}

int RoomSlider::position(double x) const
{
    // The inverse of knobCentre(): at a width of 216, x = 58 gives (58 - 8) / 200 = 0.25, position
    // 250. The lower bound of 1 keeps the divisor positive in a widget no wider than the knob, and
    // the clamp lets a drag run past either end.
    const double share = std::clamp((x - knob / 2) / std::max(1.0, width() - knob), 0.0, 1.0);
    return int(std::lround(share * steps));
}

void RoomSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Marks the drag as begun; mouseMoveEvent() follows the pointer only while this is set.
    setSliderDown(true);
    setValue(position(event->position().x()));
    event->accept();
}

void RoomSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    setValue(position(event->position().x()));
    event->accept();
}

void RoomSlider::mouseReleaseEvent(QMouseEvent* event)
{
    setSliderDown(false);
    event->accept();
}

void RoomSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : 0.45);
    const double middle = height / 2.0;
    const double centre = knobCentre(number());
    // The track reaches half its height beyond the knob's outermost centres, so its round caps are
    // centred on them. At a width of 216 it runs from 6 to 210.
    const QRectF track(knob / 2 - trackHeight / 2, middle - trackHeight / 2, width() - knob + trackHeight, trackHeight);
    QPainterPath whole;
    whole.addRoundedRect(track, trackHeight / 2, trackHeight / 2);
    painter.fillPath(whole, m_theme.colour(Theme::line));
    QPainterPath filled;
    // The fill ends at the knob's centre, where the disc drawn afterwards covers its rounded end.
    filled.addRoundedRect(QRectF(track.left(), track.top(), centre - track.left(), trackHeight), trackHeight / 2, trackHeight / 2);
    painter.fillPath(filled, m_theme.colour(m_tint));
    const QRectF disc(centre - knob / 2, middle - knob / 2, knob, knob);
    painter.setPen(QPen(m_theme.colour(Theme::line), 1));
    painter.setBrush(Qt::white);
    // The half-point inset keeps the one-point outline within the knob's 16 points.
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
}
