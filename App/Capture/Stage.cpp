/*
 * Builds a card once from the texts and buttons it is given, then only repaints its background.
 * The children sit in one column between two stretches, which keep the group in the middle at any
 * height. The stage paints the rounded surface beneath them.
 */
#include "App/Capture/Stage.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/SymbolIcon.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

Stage::Stage(Theme& theme, const RoundedFont& font, const QString& symbol, const QString& title, const QString& caption,
             const std::vector<QWidget*>& actions, QWidget* parent)
    : QWidget(parent),
      m_theme(theme),
      m_title(new ThemedLabel(theme, title, font.font(17, QFont::DemiBold), Theme::ink)),
      m_caption(new ThemedLabel(theme, caption, font.font(13, QFont::Normal), Theme::inkSoft, ThemedLabel::Wrap::words))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QVBoxLayout* column = BoxLayout::column(this, spacing);
    column->addStretch();
    column->addWidget(new SymbolIcon(theme, symbol, {26, QFont::DemiBold, Theme::berry, Theme::wash}, {60, 60}), 0, Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // As wide as its text up to captionWidth, and as tall as the lines it then wraps into: a
    // centred cell would otherwise give it one line's height.
    const int width = std::min(captionWidth, m_caption->sizeHint().width());
    // The height depends on the width chosen just before, so the two are fixed together. They are
    // measured once, from the text given to the constructor.
    m_caption->setFixedSize(width, m_caption->heightForWidth(width));
    column->addWidget(m_caption, 0, Qt::AlignHCenter);
    // Without actions no row is added, as an empty one would still take the column's spacing and
    // push the rest off centre.
    if (!actions.empty()) {
        auto* row = new QWidget;
        QHBoxLayout* buttons = BoxLayout::row(row, 10);
        for (QWidget* action : actions)
            buttons->addWidget(action);
        column->addWidget(row, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    // The surface colour is looked up at each paint, so a repaint is enough to follow the theme.
    connect(&theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void Stage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, m_theme.colour(Theme::surface));
}
