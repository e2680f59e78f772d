/*
 * Stacks an optional title and the content in a padded column, and paints the rounded surface
 * behind them with the theme's current colour.
 */
#include "App/Controls/Card.h"

#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/WarmShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

Card::Card(Theme& theme, const RoundedFont& font, std::optional<QString> title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_content(content)
{
    // Installed on the card itself, so each widget added becomes its child; this is how the
    // content's ownership passes over.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    if (title) {
        // Without a title no label is made and title() answers null.
        m_title = new ThemedLabel(theme, *title, font.font(13, QFont::DemiBold), Theme::inkSoft);
        layout->addWidget(m_title, 0, Qt::AlignLeft);
    }
    // Content that wants the width (a row, say) gets it; anything else keeps its own, at the leading edge.
    const bool expands = m_content->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    // An empty alignment lets the layout stretch the content across the card, where AlignLeft
    // would hold it to its own width.
    layout->addWidget(m_content, 0, expands ? Qt::Alignment() : Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    addWarmShadow(*this, 0.1, 8, 3);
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
