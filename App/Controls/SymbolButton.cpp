/*
 * Looks its symbol up once by name and paints it centred at a fixed size, with the opacity
 * following the button's state.
 */
#include "App/Controls/SymbolButton.h"

#include "App/Controls/SoftButton.h"

#include <QPainter>

SymbolButton::SymbolButton(Theme& theme, const QString& name, int side, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_symbol(Symbols::named(name))
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    // Without a symbol nothing is drawn, but the button keeps its size and still takes clicks.
    if (!m_symbol)
        return;
    QPainter painter(this);
    // Disabled is tested first, so it wins over pressed.
    painter.setOpacity(!isEnabled() ? SoftButtonStyle::disabledOpacity : isDown() ? 0.6 : 1);
    Symbols::paint(painter, *m_symbol, QRectF(rect()).center(), 14, QFont::DemiBold, m_theme.colour(Theme::inkSoft));
}
