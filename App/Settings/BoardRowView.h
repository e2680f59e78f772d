#pragma once

// One row of a leaderboard: the place (a medal for the first three), the row's pet picture or the
// person's letter, the name with the "you" badge on the user's own row, the pet's name on the
// top-pet board, and the XP (with the level on the top-pet board) at the trailing edge. The
// user's own row sits on a washed background. Names are drawn as sent, never as markup.

#include "App/Look/Theme.h"
#include "Kit/Cloud/Board.h"
#include "Kit/Cloud/BoardRow.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class RoundedFont;

class BoardRowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int rankWidth = 26;
    static constexpr int pictureSize = 26;
    static constexpr int spacing = 10;
    static constexpr int leastGap = 8;
    static constexpr int paddingX = 8;
    static constexpr int paddingY = 5;
    static constexpr double radius = 12;
    static constexpr double ownWashOpacity = 0.8;

    // The first column: "–" for no place, a medal for the first three, else the number.
    struct Rank {
        enum class Look { none, medal, number };
        QString text;
        Look look;
        friend bool operator==(const Rank&, const Rank&) = default;
    };
    [[nodiscard]] static Rank rank(std::optional<std::int64_t> rank);
    // The username, else "you" on the user's own row and "someone" on another's.
    [[nodiscard]] static QString name(const BoardRow& row);
    // The level the service sent, else the level of the row's XP.
    [[nodiscard]] static std::int64_t level(const BoardRow& row);

    BoardRowView(Theme& theme, const RoundedFont& font, BoardRow row, Board board, std::optional<QImage> picture,
                 QWidget* parent = nullptr);

    [[nodiscard]] const BoardRow& row() const { return m_row; }
    [[nodiscard]] const std::optional<QImage>& picture() const { return m_picture; }
    // The trailing lines: the XP text on the weekly board; "Lv 4" over the XP text on the other.
    [[nodiscard]] QString firstLine() const;
    [[nodiscard]] std::optional<QString> secondLine() const;
    [[nodiscard]] QRectF badgeRect() const;   // empty on another person's row

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] std::optional<QString> petLine() const;
    [[nodiscard]] double trailingWidth() const;

    Theme& m_theme;
    QFont m_rankFont;
    QFont m_medalFont;
    QFont m_nameFont;
    QFont m_badgeFont;
    QFont m_petFont;
    QFont m_firstFont;
    QFont m_secondFont;
    BoardRow m_row;
    Board m_board;
    std::optional<QImage> m_picture;
    QWidget* m_avatar;
};
