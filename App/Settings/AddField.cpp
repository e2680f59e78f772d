/*
 * Lays an "@" label and a frameless line edit in a row over a capsule that the widget paints
 * itself. style() puts the theme's colours into the edit's palette, and paintEvent() draws the
 * fill and the outline. A change of appearance needs both, since the palette keeps copies of the
 * colours while painting asks for them afresh.
 */
#include "App/Settings/AddField.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

AddField::AddField(Theme& theme, const RoundedFont& font, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_edit(new QLineEdit)
{
    const QFont text = font.font(13, QFont::Medium);
    auto* row = BoxLayout::row(this, spacing, {paddingX, paddingY, paddingX, paddingY});
    row->addWidget(new ThemedLabel(theme, QStringLiteral("@"), text, Theme::inkSoft), 0, Qt::AlignVCenter);
    m_edit->setFont(text);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(QStringLiteral("their username"));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(m_edit, 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    style();
    connect(&m_theme, &Theme::appearanceChanged, this, [this] {
        style();
        update();
    });
}

void AddField::style()
{
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, m_theme.colour(Theme::ink));
    palette.setColor(QPalette::PlaceholderText, m_theme.colour(Theme::inkSoft));
    // The edit's own background is clear so that the capsule shows through; an opaque one would
    // lay a rectangle over it.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
}

void AddField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn inside the capsule's edge: its centre runs half its width in.
    const QRectF edge = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath capsule;
    // A radius of half the height makes the ends semicircles: in a widget 30 high the edge is 29
    // high and the radius 14.5.
    capsule.addRoundedRect(edge, edge.height() / 2, edge.height() / 2);
    painter.fillPath(capsule, m_theme.colour(Theme::paper));
    painter.strokePath(capsule, QPen(m_theme.colour(Theme::line), lineWidth));
}
