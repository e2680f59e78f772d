#pragma once

// The rounded font family every window and sprite draws its text with, chosen once when the
// application starts. Sizes are in points, which are Qt's device-independent pixels here.

#include <QFont>
#include <QString>
#include <QStringList>

class RoundedFont {
public:
    // Debian's rounded families with regular to bold weights, in order of preference.
    static QStringList candidates();
    // The first candidate the font database knows, else the default family (not rounded, but
    // every text still shows).
    [[nodiscard]] static RoundedFont choose();

    // The family's heaviest weight is looked up once here.
    explicit RoundedFont(QString family);

    [[nodiscard]] const QString& family() const { return m_family; }
    // The family at a size in points and a weight; a weight the family lacks (heavy, say) falls
    // to the nearest it has. Emoji come from "Noto Color Emoji", named so that no other emoji
    // font is picked by fallback.
    [[nodiscard]] QFont font(double size, QFont::Weight weight) const;
    // The platform's plain sans-serif family, for the few texts not drawn rounded.
    [[nodiscard]] static QFont plain(double size, QFont::Weight weight);

private:
    QString m_family;
    QFont::Weight m_heaviest = QFont::Black;
};
