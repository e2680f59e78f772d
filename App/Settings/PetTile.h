#pragma once

// One selectable item of a library grid: a picture zone on a wash backdrop, a one-line name, a
// level badge when the item has a level, and a heart on a berry disc with a berry border while it
// is the chosen one. A click anywhere inside its rounded shape chooses it. It holds no model:
// every value comes in through present() and the click goes out through `choose`.

#include "App/Look/Theme.h"
#include "App/Settings/TileMetrics.h"
#include "Kit/Cloud/Level.h"

#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QVariantAnimation;
class RoundedFont;

class PetTile : public QAbstractButton {
    Q_OBJECT
public:
    // What the picture zone shows.
    struct Art {
        enum class Kind { image, emoji, symbol };
        Kind kind = Kind::image;
        std::optional<QImage> picture;   // image: fitted; none shows a question mark
        QString text;                    // emoji: the glyphs; symbol: the symbol's name

        [[nodiscard]] static Art image(std::optional<QImage> picture) { return {Kind::image, std::move(picture), {}}; }
        [[nodiscard]] static Art emoji(QString text) { return {Kind::emoji, std::nullopt, std::move(text)}; }
        [[nodiscard]] static Art symbol(QString name) { return {Kind::symbol, std::nullopt, std::move(name)}; }
    };
    struct Content {
        Art art;
        QString name;   // shown as typed
        std::optional<Level> level;
        bool selected = false;
    };

    // Changes of the selection spring over this long; the spring is an underdamped one of
    // response 0.3 s and damping fraction 0.7, settled well within the time.
    static constexpr int selectMs = 600;
    static constexpr double heartStartScale = 0.4;
    static constexpr double heartOverhang = 6;   // the disc stands this far out of the zone's corner
    static constexpr double badgeInset = 6;
    static constexpr double badgeSize = 11;
    static constexpr double badgePaddingX = 7;
    static constexpr double badgePaddingY = 3;
    static constexpr double questionMarkSize = 13;
    static constexpr int leastWidth = 132;

    // "Dedur", then ", level 3" with a level, then ", selected" when chosen.
    [[nodiscard]] static QString accessibilityName(const QString& name, const std::optional<Level>& level, bool selected);
    // "Lv 3".
    [[nodiscard]] static QString badgeText(const Level& level);
    // How far an underdamped spring of response 0.3 s and damping 0.7 has gone at a share of selectMs.
    [[nodiscard]] static double spring(double progress);

    PetTile(Theme& theme, const RoundedFont& font, TileVariant variant, Content content, std::function<void()> choose,
            QWidget* parent = nullptr);

    [[nodiscard]] const Content& content() const { return m_content; }
    // A change of the selection springs the border and the heart to their new look.
    void present(Content content);
    [[nodiscard]] QString accessibilityName() const { return accessibilityName(m_content.name, m_content.level, m_content.selected); }
    // 0 unselected, 1 selected; between while the spring runs, and past 1 as it overshoots.
    [[nodiscard]] double selection() const { return m_selection; }
    // Where the picture zone lies inside the tile.
    [[nodiscard]] QRectF zoneRect() const;
    [[nodiscard]] QRectF heartRect() const;
    [[nodiscard]] QRectF badgeRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;

private:
    void paintArt(QPainter& painter, const QRectF& zone) const;
    void paintBadge(QPainter& painter) const;
    void paintHeart(QPainter& painter) const;

    Theme& m_theme;
    TileMetrics m_metrics;
    QFont m_nameFont;
    QFont m_badgeFont;
    QFont m_emojiFont;
    Content m_content;
    double m_selection = 0;
    QVariantAnimation* m_spring;
};
