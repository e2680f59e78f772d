/*
 * Puts a widget, with a title above it if one is given, on a rounded surface with a soft shadow.
 * The layout's padding keeps the children off the edge, and the surface is painted beneath them in
 * the theme's current colour.
 */
#include "App/Card.h"

#include "App/RoundedFont.h"
#include "App/ThemedLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr double shadowRadius = 8;
constexpr double shadowDrop = 3;
const QColor shadowColour = QColor::fromRgbF(0.45f, 0.25f, 0.15f, 0.1f);

}   // namespace

Card::Card(Theme& theme, const RoundedFont& font, std::optional<QString> title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    if (title) {
        m_title = new ThemedLabel(theme, *title, font.font(13, QFont::DemiBold), Theme::inkSoft);
        layout->addWidget(m_title, 0, Qt::AlignLeft);
    }
    // Content that wants the width (a row, say) gets it; anything else keeps its own, at the leading edge.
    const bool expands = m_content->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    // An empty alignment lets the content fill the cell's width; with AlignLeft it would stay at
    // its preferred width even when its policy asks for more.
    layout->addWidget(m_content, 0, expands ? Qt::Alignment() : Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // The effect works from the card as painted, so the shadow follows the rounded corners. The
    // widget takes ownership of it.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(shadowColour);
    shadow->setBlurRadius(2 * shadowRadius);   // Qt's radius spans the whole fall-off, twice the shadow's
    shadow->setOffset(0, shadowDrop);
    setGraphicsEffect(shadow);
    // A repaint suffices on a change of appearance, since paintEvent asks the theme for the colour
    // each time.
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, m_theme.colour(Theme::surface));
}
