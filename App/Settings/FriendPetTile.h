#pragma once

// One of a friend's pets: its picture (or its species' symbol) on a wash backdrop with the level
// badge in the corner, its name on one line and its XP grouped by the user's locale. It shows
// only; it takes no clicks.

#include "App/Look/Theme.h"
#include "Kit/Cloud/ServerPet.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class RoundedFont;

class FriendPetTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 8;
    static constexpr int spacing = 6;
    static constexpr int zoneHeight = 72;
    static constexpr double zoneRadius = 12;
    static constexpr double cardRadius = 16;
    static constexpr int pictureInset = 6;
    static constexpr double symbolSize = 24;
    static constexpr double symbolOpacity = 0.6;
    static constexpr double badgeInset = 5;
    static constexpr double badgePaddingX = 6;
    static constexpr double badgePaddingY = 2;

    // "cat.fill", "dog.fill" or "pawprint.fill".
    [[nodiscard]] static QString speciesSymbol(Species species);
    // A photo pet's own picture, the built-in pet's shared one; none for either shows the symbol.
    [[nodiscard]] static std::optional<QImage> shownPicture(const ServerPet& pet, const std::optional<QImage>& picture,
                                                            const std::optional<QImage>& builtIn);
    // "Dedur, level 4, 1250 XP": the XP without grouping.
    [[nodiscard]] static QString accessibilityName(const ServerPet& pet);

    // builtIn: the built-in pet's shared picture, or none when it cannot be drawn.
    FriendPetTile(Theme& theme, const RoundedFont& font, ServerPet pet, std::optional<QImage> picture,
                  const std::optional<QImage>& builtIn, QWidget* parent = nullptr);

    [[nodiscard]] const ServerPet& pet() const { return m_pet; }
    [[nodiscard]] const std::optional<QImage>& picture() const { return m_picture; }
    [[nodiscard]] QString xpText() const;
    [[nodiscard]] QRectF zoneRect() const;
    [[nodiscard]] QRectF badgeRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The grid asks every tile its height for the column's width; this one's is fixed.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QFont m_nameFont;
    QFont m_xpFont;
    QFont m_badgeFont;
    QFont m_symbolFont;
    ServerPet m_pet;
    std::optional<QImage> m_picture;
};
