#include "App/Look/RoundedFont.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace {

constexpr auto emojiFamily = "Noto Color Emoji";

void size(QFont& font, double points)
{
    // Qt keeps pixel sizes whole; every size the windows use is whole, and sprites ask at three
    // times their size, so the rounding stays below a sixth of a point there.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
}

}   // namespace

QStringList RoundedFont::candidates()
{
    return {QStringLiteral("Quicksand"), QStringLiteral("Comfortaa")};
}

RoundedFont::RoundedFont(QString family) : m_family(std::move(family))
{
    // Without this a weight above the heaviest face would be faked by smearing the bold glyphs.
    int heaviest = 0;
    for (const QString& style : QFontDatabase::styles(m_family))
        heaviest = std::max(heaviest, QFontDatabase::weight(m_family, style));
    if (heaviest > 0)
        m_heaviest = static_cast<QFont::Weight>(heaviest);
}

RoundedFont RoundedFont::choose()
{
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : candidates())
        if (installed.contains(family))
            return RoundedFont(family);
    return RoundedFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

QFont RoundedFont::font(double points, QFont::Weight weight) const
{
    QFont f;
    f.setFamilies({m_family, QString::fromLatin1(emojiFamily)});
    f.setWeight(std::min(weight, m_heaviest));
    size(f, points);
    return f;
}

QFont RoundedFont::plain(double points, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setFamilies({f.family(), QString::fromLatin1(emojiFamily)});
    f.setWeight(weight);
    size(f, points);
    return f;
}
