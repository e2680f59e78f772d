/*
 * Paints one letter centred on a filled circle. The letter and its font are fixed at construction,
 * but the colours are read from the theme at each paint, so an appearance change needs only a
 * repaint.
 */
#include "App/Settings/LetterAvatar.h"

#include "App/Look/RoundedFont.h"
#include "App/Settings/FriendsFormat.h"

#include <QPainter>

// The font grows with the circle: a size of 30 asks for 0.45 * 30 = 13.5.
LetterAvatar::LetterAvatar(Theme& theme, const RoundedFont& font, std::optional<QString> name, int size, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_font(font.font(letterScale * size, QFont::Bold)), m_initial(FriendsFormat::initial(name)),
      m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName({});
    connect(&theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void LetterAvatar::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void LetterAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.colour(Theme::wash));
    painter.drawEllipse(QRectF(rect()));
    painter.setFont(m_font);
    painter.setPen(m_theme.colour(Theme::berry));
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_initial);
}
