/*
 * Paints one leaderboard row by hand, with the avatar as its only child widget. The row, board and
 * picture are fixed at construction, so changed data needs a new view. firstLine(), secondLine()
 * and petLine() decide which texts exist, and sizeHint(), badgeRect() and paintEvent() all build
 * on them, which keeps the measured and the drawn layout alike. Rank and avatar take fixed columns
 * from the left, the trailing lines take their width from the right, and the name gets what
 * remains, cut with an ellipsis.
 */
#include "App/Settings/BoardRowView.h"

#include "App/Look/RoundedFont.h"
#include "App/Look/TabularDigits.h"
#include "App/Settings/FriendsFormat.h"
#include "App/Settings/LetterAvatar.h"
#include "App/Settings/PetAvatar.h"
#include "Kit/Cloud/Level.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double badgePaddingX = 6, badgePaddingY = 1;
constexpr int nameGap = 6;   // between the name and the badge
constexpr int lineGap = 1;

}   // namespace

BoardRowView::Rank BoardRowView::rank(std::optional<std::int64_t> rank)
{
    if (!rank)
        return {QStringLiteral("–"), Rank::Look::none};
    switch (*rank) {
    case 1: return {QStringLiteral("🥇"), Rank::Look::medal};
    case 2: return {QStringLiteral("🥈"), Rank::Look::medal};
    case 3: return {QStringLiteral("🥉"), Rank::Look::medal};
    default: return {QString::number(*rank), Rank::Look::number};
    }
}

QString BoardRowView::name(const BoardRow& row)
{
    if (row.username)
        return *row.username;
    return row.isMe ? QStringLiteral("you") : QStringLiteral("someone");
}

std::int64_t BoardRowView::level(const BoardRow& row)
{
    return row.level ? *row.level : Level::number(row.xp);
}

BoardRowView::BoardRowView(Theme& theme, const RoundedFont& font, BoardRow row, Board board, std::optional<QImage> picture,
                           QWidget* parent)
    : QWidget(parent), m_theme(theme), m_rankFont(font.font(13, QFont::Bold)), m_medalFont(RoundedFont::plain(17, QFont::Normal)),
      m_nameFont(font.font(13, QFont::DemiBold)), m_badgeFont(font.font(10, QFont::Bold)), m_petFont(font.font(11, QFont::Normal)),
      m_firstFont(font.font(13, QFont::Bold)), m_secondFont(font.font(10, QFont::Medium)), m_row(std::move(row)), m_board(board),
      m_picture(std::move(picture))
{
    if (m_picture)
        m_avatar = new PetAvatar(theme, *m_picture, pictureSize, this);
    else
        m_avatar = new LetterAvatar(theme, font, m_row.username, pictureSize, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The row's texts are painted, not held in labels, so this joined name is what a screen reader
    // has to go by; it lists them in reading order.
    QStringList parts{rank(m_row.rank).text, name(m_row)};
    if (m_row.isMe)
        parts << QStringLiteral("you");
    if (const auto pet = petLine())
        parts << *pet;
    parts << firstLine();
    if (const auto second = secondLine())
        parts << *second;
    setAccessibleName(parts.join(QStringLiteral(", ")));
    // paintEvent() asks the theme for its colours anew, so a repaint is enough to follow a change.
    connect(&theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QString BoardRowView::firstLine() const
{
    if (m_board == Board::topPet)
        return QStringLiteral("Lv ") + QString::number(level(m_row));
    return FriendsFormat::xp(m_row.xp);
}

std::optional<QString> BoardRowView::secondLine() const
{
    if (m_board == Board::topPet)
        return FriendsFormat::xp(m_row.xp);
    return std::nullopt;
}

// Whether this is set decides if the name block has one line or two, and with it the row's height
// and the badge's place.
std::optional<QString> BoardRowView::petLine() const
{
    if (m_board == Board::topPet && m_row.petName)
        return m_row.petName;
    return std::nullopt;
}

double BoardRowView::trailingWidth() const
{
    double width = TabularDigits::width(firstLine(), QFontMetricsF(m_firstFont));
    if (const auto second = secondLine())
        width = std::max(width, TabularDigits::width(*second, QFontMetricsF(m_secondFont)));
    return std::ceil(width);
}

QSize BoardRowView::sizeHint() const
{
    const double names = QFontMetricsF(m_nameFont).height() + (petLine() ? lineGap + QFontMetricsF(m_petFont).height() : 0);
    const double trailing = QFontMetricsF(m_firstFont).height() + (secondLine() ? lineGap + QFontMetricsF(m_secondFont).height() : 0);
    // The tallest column sets the height: if none passes the picture's 26, the row is 26 + 2 * 5 =
    // 36 high.
    const double content = std::max({double(pictureSize), QFontMetricsF(m_medalFont).height(), names, trailing});
    // Only the badge's width is used, which does not depend on the widget's present size, unlike
    // its position.
    const double nameWidth = QFontMetricsF(m_nameFont).horizontalAdvance(name(m_row)) + (m_row.isMe ? nameGap + badgeRect().width() : 0);
    const double width = 2 * paddingX + rankWidth + spacing + pictureSize + spacing + nameWidth + leastGap + trailingWidth();
    return {int(std::ceil(width)), int(std::ceil(content)) + 2 * paddingY};
}

QSize BoardRowView::minimumSizeHint() const
{
    return {2 * paddingX + rankWidth + 2 * spacing + pictureSize + leastGap + int(trailingWidth()), sizeHint().height()};
}

// Follows the name, whose width is capped to keep the badge clear of the trailing lines. In a row
// 300 wide with trailing lines of 48 and a badge of 30, the name may take 300 - 8 - 48 - 8 - 80 -
// 6 - 30 = 120. A name of 60 puts the badge at x = 146; one of 200 is held to 120, so the badge
// runs from 206 to 236, 8 before the trailing lines.
QRectF BoardRowView::badgeRect() const
{
    if (!m_row.isMe)
        return {};
    const QFontMetricsF badge(m_badgeFont);
    const double width = badge.horizontalAdvance(QStringLiteral("you")) + 2 * badgePaddingX;
    const double height = badge.height() + 2 * badgePaddingY;
    const QFontMetricsF nameMetrics(m_nameFont);
    const double left = paddingX + rankWidth + spacing + pictureSize + spacing;
    // Written with this-> because the locals width and height hide the widget's methods of the
    // same names.
    const double nameRoom = std::max(0.0, this->width() - paddingX - trailingWidth() - leastGap - left - nameGap - width);
    const double nameWidth = std::min(nameMetrics.horizontalAdvance(name(m_row)), nameRoom);
    const double names = nameMetrics.height() + (petLine() ? lineGap + QFontMetricsF(m_petFont).height() : 0);
    const double top = (this->height() - names) / 2;
    // Centred on the name's own line, not on the whole block, which may have the pet's name below.
    return {left + nameWidth + nameGap, top + (nameMetrics.height() - height) / 2, width, height};
}

void BoardRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the avatar, so it is placed by hand at x = 44, the column paintEvent()
    // leaves free; in a row 36 high its y is 5.
    m_avatar->setGeometry(paddingX + rankWidth + spacing, (height() - pictureSize) / 2, pictureSize, pictureSize);
}

void BoardRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (m_row.isMe) {
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(back, m_theme.colour(Theme::wash, ownWashOpacity));
    }
    const double middle = height() / 2.0;

    const Rank place = rank(m_row.rank);
    const QRectF rankBox(paddingX, 0, rankWidth, height());
    if (place.look == Rank::Look::medal) {
        painter.setFont(m_medalFont);
        painter.drawText(rankBox, Qt::AlignCenter, place.text);
    } else {
        const QFontMetricsF metrics(m_rankFont);
        painter.setFont(m_rankFont);
        painter.setPen(m_theme.colour(place.look == Rank::Look::none ? Theme::line : Theme::inkSoft));
        const double width = TabularDigits::width(place.text, metrics);
        TabularDigits::draw(painter, {rankBox.center().x() - width / 2, middle - metrics.height() / 2 + metrics.ascent()}, place.text, metrics);
    }

    const int pictureLeft = paddingX + rankWidth + spacing;

    // The trailing lines first: the names take what room is left.
    const QFontMetricsF first(m_firstFont);
    const QFontMetricsF second(m_secondFont);
    const std::optional<QString> below = secondLine();
    const double trailingHeight = first.height() + (below ? lineGap + second.height() : 0);
    const double trailingTop = middle - trailingHeight / 2;
    const double right = width() - paddingX;
    painter.setFont(m_firstFont);
    painter.setPen(m_theme.colour(m_row.isMe ? Theme::berry : Theme::ink));
    const QString top = firstLine();
    TabularDigits::draw(painter, {right - TabularDigits::width(top, first), trailingTop + first.ascent()}, top, first);
    if (below) {
        painter.setFont(m_secondFont);
        painter.setPen(m_theme.colour(Theme::inkSoft));
        TabularDigits::draw(painter, {right - TabularDigits::width(*below, second), trailingTop + first.height() + lineGap + second.ascent()},
                            *below, second);
    }

    const double left = pictureLeft + pictureSize + spacing;
    const QRectF badge = badgeRect();
    // Must set aside the same widths as badgeRect(), or the name and the badge would overlap or
    // drift apart.
    const double nameRight = right - trailingWidth() - leastGap - (m_row.isMe ? badge.width() + nameGap : 0);
    const QFontMetricsF nameMetrics(m_nameFont);
    const std::optional<QString> pet = petLine();
    const QFontMetricsF petMetrics(m_petFont);
    const double namesTop = middle - (nameMetrics.height() + (pet ? lineGap + petMetrics.height() : 0)) / 2;
    const double room = std::max(0.0, nameRight - left);
    painter.setFont(m_nameFont);
    painter.setPen(m_theme.colour(Theme::ink));
    painter.drawText(QRectF(left, namesTop, room, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(name(m_row), Qt::ElideRight, room));
    if (m_row.isMe) {
        QPainterPath capsule;
        capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.fillPath(capsule, m_theme.colour(Theme::berry));
        painter.setFont(m_badgeFont);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, QStringLiteral("you"));
    }
    if (pet) {
        // The badge sits on the line above, so nothing is set aside for it here: in the example at
        // badgeRect() the pet's name gets 156 where the person's gets 120.
        const double petRoom = std::max(0.0, right - trailingWidth() - leastGap - left);
        painter.setFont(m_petFont);
        painter.setPen(m_theme.colour(Theme::inkSoft));
        painter.drawText(QRectF(left, namesTop + nameMetrics.height() + lineGap, petRoom, petMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, petMetrics.elidedText(*pet, Qt::ElideRight, petRoom));
    }
}
