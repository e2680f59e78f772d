#pragma once

// The tile at the end of a library grid that adds an item: an icon over a title and a detail
// line in a dashed frame. While an import runs it shows a spinner with fixed texts and takes no
// clicks; while files are dragged over its grid it lights up with a drop arrow. It holds no
// model: every value comes in through present() and the click goes out through `adopt`.

#include "App/Look/Theme.h"
#include "App/Settings/TileMetrics.h"

#include <QAbstractButton>
#include <QFont>
#include <QString>

#include <functional>

class QVariantAnimation;
class RoundedFont;

class AdoptTile : public QAbstractButton {
    Q_OBJECT
public:
    struct Content {
        bool importing = false;
        bool targeted = false;   // files are dragged over the grid
        QString symbol;          // the idle icon
        QString title;
        QString detail;
    };

    static constexpr double dashWidth = 1.5;
    static constexpr double dash = 5;
    static constexpr double gap = 4;
    static constexpr int textSpacing = 1;
    static constexpr double leastDetailShare = 0.8;   // the detail shrinks this far before it is cut
    static constexpr double disabledOpacity = 0.6;

    static constexpr const char* importingTitle = "Cutting out…";
    static constexpr const char* importingDetail = "Lifting them off the background";

    // What the two lines say: the fixed texts while importing, else the tile's own.
    [[nodiscard]] static QString shownTitle(const Content& content);
    [[nodiscard]] static QString shownDetail(const Content& content);
    // The symbol drawn while not importing.
    [[nodiscard]] static QString shownSymbol(const Content& content);

    AdoptTile(Theme& theme, const RoundedFont& font, TileVariant variant, Content content, std::function<void()> adopt,
              QWidget* parent = nullptr);

    [[nodiscard]] const Content& content() const { return m_content; }
    void present(Content content);
    // The detail's font shrunk to fit a width, down to 80 % of its size; past that it is cut.
    [[nodiscard]] QFont detailFont(double width) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;

private:
    [[nodiscard]] double titleHeight(double width) const;

    Theme& m_theme;
    TileMetrics m_metrics;
    QFont m_titleFont;
    QFont m_detailFont;
    Content m_content;
    QVariantAnimation* m_spin;
};
