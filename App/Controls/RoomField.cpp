/*
 * Puts a frame around a content widget and eases its border between a resting and a focused look.
 * The caller reports focus through setFocused(), which runs an animation that writes m_share;
 * paintEvent() derives both the border's colour and its width from that one number. Theme colours
 * reach the content through this widget's palette, so they are set again whenever the appearance
 * changes.
 */
#include "App/Controls/RoomField.h"

#include "App/Look/RoundedFont.h"

#include <QEasingCurve>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Blends each channel in a straight line: 0.2 to 0.8 at share 0.5 gives 0.5. Alpha is not blended;
// the result is opaque.
QColor mix(const QColor& from, const QColor& to, double share)
{
    auto channel = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF())), static_cast<float>(channel(from.greenF(), to.greenF())),
                            static_cast<float>(channel(from.blueF(), to.blueF())));
}

}   // namespace

RoomField::RoomField(Theme& theme, const RoundedFont& font, QWidget* content, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_content(content), m_animation(new QVariantAnimation(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(paddingX, paddingY, paddingX, paddingY);
    // Makes the content a child of this widget, which styleContent() below relies on to find line
    // edits.
    layout->addWidget(m_content);
    // Inherited by every text inside that sets no font of its own.
    setFont(font.font(textSize, QFont::Normal));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    styleContent();

    m_animation->setDuration(focusAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_share = value.toDouble();
        update();
    });
    connect(&m_theme, &Theme::appearanceChanged, this, [this] {
        styleContent();
        update();
    });
}

void RoomField::styleContent()
{
    // Starts from the current palette so that the roles not set here keep their values; children
    // inherit the result.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, m_theme.colour(Theme::ink));
    palette.setColor(QPalette::WindowText, m_theme.colour(Theme::ink));
    palette.setColor(QPalette::PlaceholderText, m_theme.colour(Theme::inkSoft));
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    // The field draws no frame or background of its own: the rounded surface is its frame.
    for (auto* edit : findChildren<QLineEdit*>())
        edit->setFrame(false);
    if (auto* edit = qobject_cast<QLineEdit*>(m_content))
        edit->setFrame(false);
}

void RoomField::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    m_animation->stop();
    // Starts from the share now on screen, so a change of focus midway turns back without a jump:
    // losing focus at 0.4 eases from 0.4 to 0.
    m_animation->setStartValue(m_share);
    m_animation->setEndValue(focused ? 1.0 : 0.0);
    m_animation->start();
}

void RoomField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At share 0.5 the border is 1 + 0.5 * 0.5 = 1.25 wide, and its centre line lies 0.625 inside
    // the edge.
    const double width = lineWidth + (focusWidth - lineWidth) * m_share;
    // Drawn inside the shape's edge: the stroke's centre runs half its width in.
    const QRectF edge = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, m_theme.colour(Theme::surface));
    painter.setPen(QPen(mix(m_theme.colour(Theme::line), m_theme.colour(Theme::berry), m_share), width));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same inset, so the stroke's outer side follows the filled shape's
    // corners.
    painter.drawRoundedRect(edge, radius - width / 2, radius - width / 2);
}
