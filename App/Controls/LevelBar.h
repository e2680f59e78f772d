#pragma once

// The level, the XP earned inside it and a capsule of its progress, in a row or stacked with the
// bar under the texts. One accessibility element.

#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "Kit/Cloud/Level.h"

#include <QString>
#include <QWidget>

class QVariantAnimation;

class LevelBar : public QWidget {
    Q_OBJECT
public:
    enum class Layout { row, stacked };

    static constexpr int barHeight = 8;
    static constexpr double leastFill = 8;     // the fill never shrinks below its round ends
    static constexpr int rowSpacing = 8;
    static constexpr int stackSpacing = 5;
    static constexpr int textGap = 4;          // the least room between the texts when stacked
    static constexpr int fillAnimationMs = 300;

    // "Level 2", "150/300 XP" and "Level 2, 150 of 300 XP".
    [[nodiscard]] static QString levelText(const Level& level);
    [[nodiscard]] static QString xpText(const Level& level);
    [[nodiscard]] static QString accessibleText(const Level& level);
    [[nodiscard]] static double fillWidth(double barWidth, double progress);

    LevelBar(Theme& theme, const RoundedFont& font, Level level, Layout layout = Layout::row, QWidget* parent = nullptr);

    [[nodiscard]] const Level& level() const { return m_level; }
    // A change of progress eases the fill to its new width.
    void setLevel(const Level& level);
    // Where the bar lies inside the widget, for the current size.
    [[nodiscard]] QRectF barRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] double levelWidth() const;
    [[nodiscard]] double xpWidth() const;
    [[nodiscard]] int textHeight() const;

    Theme& m_theme;
    QFont m_levelFont;
    QFont m_xpFont;
    Level m_level;
    Layout m_layout;
    double m_shownProgress;
    QVariantAnimation* m_animation;
};
