/*
 * Paints a clickable portrait in a round bubble with a name beneath, and marks the selected one
 * with two rings. A change of selection animates a single value from 0 to 1 or back, which
 * paintEvent uses as the rings' opacity. The name's font and colour follow the stored avatar
 * directly, so they switch at once while the rings are still fading.
 */
#include "App/Menu/MenuAvatar.h"

#include "App/Look/RoundedFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The picture scaled to fit inside box, centred.
QRectF fitted(QSizeF picture, const QRectF& box)
{
    if (picture.isEmpty())
        return {};
    // A picture of 200 by 100 in a box of 50 by 50 becomes 50 by 25, with 12.5 free above and
    // below.
    const QSizeF size = picture.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.center() - QPointF(size.width(), size.height()) / 2, size};
}

}   // namespace

int MenuAvatar::tileHeight(const QFont& font)
{
    return portraitSide + 4 + int(std::ceil(QFontMetricsF(font).height()));
}

MenuAvatar::MenuAvatar(Theme& theme, const RoundedFont& font, std::optional<QImage> image, const MenuContent::Avatar& avatar,
                       std::function<void()> choose, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_image(std::move(image)), m_avatar(avatar), m_selectedFont(font.font(11, QFont::DemiBold)),
      m_plainFont(font.font(11, QFont::Medium)), m_selection(new QVariantAnimation(this))
{
    // Starting at the final value means a tile created as selected shows its rings without an
    // animation.
    m_shown = avatar.selected ? 1 : 0;
    setAccessibleName(avatar.accessibleName);
    setCursor(Qt::PointingHandCursor);
    // The height is taken from the selected font in both states, so selecting a tile does not
    // resize it.
    setFixedSize(nameWidth, tileHeight(m_selectedFont));
    m_selection->setDuration(selectMs);
    m_selection->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_selection, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, std::move(choose));
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void MenuAvatar::setAvatar(const MenuContent::Avatar& avatar)
{
    // This comparison needs the old avatar, so it must come before m_avatar is replaced. An update
    // that leaves the selection alone does not restart the animation.
    if (avatar.selected != m_avatar.selected) {
        m_selection->stop();
        // Beginning at the value now shown lets a quick change back continue from there, for
        // instance from 0.6 down to 0.
        m_selection->setStartValue(m_shown);
        m_selection->setEndValue(avatar.selected ? 1.0 : 0.0);
        m_selection->start();
    }
    m_avatar = avatar;
    setAccessibleName(avatar.accessibleName);
    update();
}

void MenuAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF outer((width() - portraitSide) / 2.0, 0, portraitSide, portraitSide);
    const QRectF circle = outer.adjusted(gap, gap, -gap, -gap);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.colour(Theme::wash));
    painter.drawPath(clip);
    if (m_image) {
        // Saving and restoring limits the clip to the picture; the rings and the name are drawn
        // without it.
        painter.save();
        painter.setClipPath(clip);
        const QRectF box = circle.adjusted(5, 5, -5, -5);
        painter.drawImage(fitted(m_image->deviceIndependentSize(), box), *m_image);
        painter.restore();
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_theme.colour(Theme::berry, m_shown), ring));
    // A stroke straddles its path, so insetting by half the ring's width keeps its outer edge on
    // the circle.
    painter.drawEllipse(circle.adjusted(ring / 2.0, ring / 2.0, -ring / 2.0, -ring / 2.0));
    // The outer ring reaches a quarter of the inner one's opacity: halfway through the animation
    // they stand at 0.125 and 0.5.
    painter.setPen(QPen(m_theme.colour(Theme::berry, 0.25 * m_shown), ring));
    painter.drawEllipse(outer.adjusted(ring / 2.0, ring / 2.0, -ring / 2.0, -ring / 2.0));

    const bool selected = m_avatar.selected;
    painter.setFont(selected ? m_selectedFont : m_plainFont);
    painter.setPen(m_theme.colour(selected ? Theme::ink : Theme::inkSoft));
    const QRectF name(0, portraitSide + 4, width(), height() - portraitSide - 4);
    // Measured with the font just set, since the two weights differ in width; a name too long for
    // the tile ends in an ellipsis.
    const QString shown = QFontMetricsF(painter.font()).elidedText(m_avatar.name, Qt::ElideRight, width());
    painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
}
