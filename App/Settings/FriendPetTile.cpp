/*
 * Paints one pet as a fixed-height card from data settled at construction. The constructor chooses
 * between the pet's own picture and the built-in one, and nothing replaces that choice later, so
 * new data needs a new tile. The geometry methods measure the same fonts and constants that
 * paintEvent() draws with, which keeps the reported height and the painted layout in step. Colours
 * are looked up during each paint, so a change of appearance needs no more than a repaint.
 */
#include "App/Settings/FriendPetTile.h"

#include "App/Look/RoundedFont.h"
#include "App/Look/Symbols.h"
#include "App/Look/TabularDigits.h"
#include "App/Settings/FriendsFormat.h"
#include "App/Settings/PetTile.h"
#include "App/Settings/TileMetrics.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

QString FriendPetTile::speciesSymbol(Species species)
{
    switch (species) {
    case Species::cat:
        return QStringLiteral("cat.fill");
    case Species::dog:
        return QStringLiteral("dog.fill");
    case Species::unknown:
        break;
    }
    return QStringLiteral("pawprint.fill");
}

// A photo pet without its picture gives none here rather than the built-in picture, so the tile
// falls back to the species symbol and does not pass another pet's look off as this one's.
std::optional<QImage> FriendPetTile::shownPicture(const ServerPet& pet, const std::optional<QImage>& picture,
                                                  const std::optional<QImage>& builtIn)
{
    return pet.kind == ServerPet::Kind::photo ? picture : builtIn;
}

QString FriendPetTile::accessibilityName(const ServerPet& pet)
{
    return pet.name + QStringLiteral(", level ") + QString::number(pet.level().number()) + QStringLiteral(", ")
         + QString::number(pet.xp) + QStringLiteral(" XP");
}

// The picture is chosen from m_pet, not from the pet parameter, which has been moved from by then;
// this relies on m_pet being declared before m_picture.
FriendPetTile::FriendPetTile(Theme& theme, const RoundedFont& font, ServerPet pet, std::optional<QImage> picture,
                             const std::optional<QImage>& builtIn, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_nameFont(font.font(12, QFont::DemiBold)), m_xpFont(font.font(10, QFont::Medium)),
      m_badgeFont(font.font(10, QFont::Bold)), m_symbolFont(RoundedFont::plain(symbolSize, QFont::Medium)), m_pet(std::move(pet)),
      m_picture(shownPicture(m_pet, picture, builtIn))
{
    setAccessibleName(accessibilityName(m_pet));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QString FriendPetTile::xpText() const
{
    return FriendsFormat::xp(m_pet.xp);
}

QRectF FriendPetTile::zoneRect() const
{
    return {double(padding), double(padding), double(width() - 2 * padding), double(zoneHeight)};
}

// The badge hangs on the zone's top left corner, at 8 + 5 = 13 from the tile's left and top edges,
// and grows with the width of its level text.
QRectF FriendPetTile::badgeRect() const
{
    const QFontMetricsF metrics(m_badgeFont);
    const QRectF zone = zoneRect();
    const double w = TabularDigits::width(PetTile::badgeText(m_pet.level()), metrics) + 2 * badgePaddingX;
    return {zone.left() + badgeInset, zone.top() + badgeInset, w, metrics.height() + 2 * badgePaddingY};
}

// The height is 2 * 8 + 72 + 6 = 94 plus one line of each text font, rounded up so that a
// fractional line height is not cut off at the bottom.
QSize FriendPetTile::sizeHint() const
{
    const double texts = QFontMetricsF(m_nameFont).height() + QFontMetricsF(m_xpFont).height();
    return {96, int(std::ceil(2 * padding + zoneHeight + spacing + texts))};
}

// The narrowest tile is 2 * 8 + 24 = 40 wide; the height stays that of sizeHint(), because width
// never changes it.
QSize FriendPetTile::minimumSizeHint() const
{
    return {2 * padding + 24, sizeHint().height()};
}

void FriendPetTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Half a pixel inwards on each side puts the centre of the one-pixel outline on whole pixels,
    // so it stays sharp and inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(TileMetrics::rounded(card, cardRadius), m_theme.colour(Theme::surface));
    painter.setPen(QPen(m_theme.colour(Theme::line), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(TileMetrics::rounded(card, cardRadius));

    const QRectF zone = zoneRect();
    painter.fillPath(TileMetrics::rounded(zone, zoneRadius), m_theme.colour(Theme::wash));
    // A picture that is present but null holds nothing to draw, so it takes the symbol's branch as
    // well.
    if (m_picture && !m_picture->isNull()) {
        const QRectF box = zone.adjusted(pictureInset, pictureInset, -pictureInset, -pictureInset);
        // The picture is scaled to fit inside the box without distortion and then centred. In a
        // tile 96 wide the zone is 80 by 72 and the box 68 by 60, so a square picture is drawn 60
        // by 60.
        QRectF target(QPointF(), QSizeF(m_picture->size()).scaled(box.size(), Qt::KeepAspectRatio));
        target.moveCenter(box.center());
        painter.drawImage(target, *m_picture);
    } else if (const auto symbol = Symbols::named(speciesSymbol(m_pet.species))) {
        Symbols::paint(painter, *symbol, zone.center(), symbolSize, QFont::Medium, m_theme.colour(Theme::inkSoft, symbolOpacity));
    }

    const QRectF badge = badgeRect();
    painter.fillPath(TileMetrics::rounded(badge, badge.height() / 2), m_theme.colour(Theme::surface));
    const QFontMetricsF badgeMetrics(m_badgeFont);
    painter.setFont(m_badgeFont);
    painter.setPen(m_theme.colour(Theme::berry));
    // Text is placed by its baseline, hence the ascent added to the top padding.
    TabularDigits::draw(painter, QPointF(badge.left() + badgePaddingX, badge.top() + badgePaddingY + badgeMetrics.ascent()),
                        PetTile::badgeText(m_pet.level()), badgeMetrics);

    const QFontMetricsF name(m_nameFont);
    const double nameTop = zone.bottom() + spacing;
    painter.setFont(m_nameFont);
    painter.setPen(m_theme.colour(Theme::ink));
    painter.drawText(QRectF(zone.left(), nameTop, zone.width(), name.height()), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     name.elidedText(m_pet.name, Qt::ElideRight, zone.width()));
    const QFontMetricsF xp(m_xpFont);
    const QString xpLine = xpText();
    painter.setFont(m_xpFont);
    painter.setPen(m_theme.colour(Theme::inkSoft));
    // Half the measured width is taken off the zone's centre, since the digits are drawn from a
    // left edge and have no alignment flag.
    TabularDigits::draw(painter, QPointF(zone.center().x() - TabularDigits::width(xpLine, xp) / 2, nameTop + name.height() + xp.ascent()),
                        xpLine, xp);
}
