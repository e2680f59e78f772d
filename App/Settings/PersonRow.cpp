/*
 * Lays out an avatar and an optional control as child widgets, and paints the name and caption
 * itself in the gap between them. The layout therefore knows nothing of the texts: the size hints
 * have to add their room, and textRect() works out the gap from where the children were placed.
 * Painting shortens whatever does not fit that gap.
 */
#include "App/Settings/PersonRow.h"

#include "App/Controls/BoxLayout.h"
#include "App/Look/RoundedFont.h"
#include "App/Settings/LetterAvatar.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

QString PersonRow::nameLine(const std::optional<QString>& username)
{
    return username ? QStringLiteral("@") + *username : QStringLiteral("someone");
}

PersonRow::PersonRow(Theme& theme, const RoundedFont& font, const FriendEntry& person, QString caption, bool faded, QWidget* control,
                     QWidget* parent)
    : QWidget(parent), m_theme(theme), m_nameFont(font.font(14, QFont::Medium)), m_captionFont(font.font(12, QFont::Normal)),
      m_name(nameLine(person.username)), m_caption(std::move(caption)), m_faded(faded),
      m_avatar(new LetterAvatar(theme, font, person.username, avatarSize, this)), m_control(control)
{
    m_avatar->setOpacity(faded ? fadedOpacity : 1);
    auto* row = BoxLayout::row(this, spacing);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    // Holds open the space the texts are painted in and pushes the control to the trailing edge.
    row->addStretch(1);
    if (m_control) {
        row->addSpacing(leastGap);
        row->addWidget(m_control, 0, Qt::AlignVCenter);
    }
    setAccessibleName(m_name + QStringLiteral(", ") + m_caption);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// QRect::right() is the last pixel inside, hence the + 1: an avatar at x 0, 30 wide, puts the
// texts at 29 + 1 + 12 = 42. A control starting at 150 ends them at 142, so they get 100. The
// width stops at zero when the control leaves no room.
QRectF PersonRow::textRect() const
{
    const double left = m_avatar->geometry().right() + 1 + spacing;
    const double right = m_control ? m_control->geometry().left() - leastGap : width();
    return {left, 0, std::max(0.0, right - left), double(height())};
}

QSize PersonRow::sizeHint() const
{
    const double texts = QFontMetricsF(m_nameFont).height() + lineSpacing + QFontMetricsF(m_captionFont).height();
    const int control = m_control ? m_control->sizeHint().height() : 0;
    const double textWidth = std::max(QFontMetricsF(m_nameFont).horizontalAdvance(m_name), QFontMetricsF(m_captionFont).horizontalAdvance(m_caption));
    const int controlWidth = m_control ? m_control->sizeHint().width() + leastGap : 0;
    return {int(std::ceil(avatarSize + spacing + textWidth + controlWidth)), std::max({avatarSize, control, int(std::ceil(texts))})};
}

// Leaves the text width out, so a long name is elided instead of forcing the row wider; without a
// control the minimum is 30 + 12 = 42.
QSize PersonRow::minimumSizeHint() const
{
    const int controlWidth = m_control ? m_control->minimumSizeHint().width() + leastGap : 0;
    return {avatarSize + spacing + controlWidth, sizeHint().height()};
}

void PersonRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF texts = textRect();
    const QFontMetricsF name(m_nameFont);
    const QFontMetricsF caption(m_captionFont);
    // Centres both lines as one block: in a row 40 high, lines of 17 and 15 with the gap of 2 make
    // 34, so the name starts at 20 - 17 = 3.
    const double top = texts.center().y() - (name.height() + lineSpacing + caption.height()) / 2;
    painter.setFont(m_nameFont);
    painter.setPen(m_theme.colour(m_faded ? Theme::inkSoft : Theme::ink));
    painter.drawText(QRectF(texts.left(), top, texts.width(), name.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     name.elidedText(m_name, Qt::ElideRight, texts.width()));
    painter.setFont(m_captionFont);
    painter.setPen(m_theme.colour(Theme::inkSoft));
    painter.drawText(QRectF(texts.left(), top + name.height() + lineSpacing, texts.width(), caption.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption.elidedText(m_caption, Qt::ElideRight, texts.width()));
}
