#pragma once

// The Friends tab's leaderboard card: the two boards to choose between, the rows of the chosen
// board (the top ten and the user's own row unless every row is asked for), the show-all
// control, the note when nobody else is on the board, and the footnote that tells when the
// weekly board starts over or what the top-pet board counts. It shows what the friends model has
// loaded and never loads a board itself: its owner loads the board the user chooses.

#include "App/Look/Theme.h"
#include "App/Settings/FriendsFormat.h"
#include "Kit/Cloud/Board.h"
#include "Kit/Cloud/BoardRow.h"
#include "Kit/Date.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class BoardRowView;
class Clock;
class Friends;
class QMenu;
class QVBoxLayout;
class RoundedFont;
class Segments;
class Spinner;
class SymbolIcon;
class TextButton;
class ThemedLabel;

class BoardCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowSpacing = 2;
    static constexpr int spinnerHeight = 60;
    static constexpr int gapPadding = 2;
    static constexpr int controlPadding = 4;   // above the show-all control and the empty note
    static constexpr int leastGap = 8;          // after the segments

    static constexpr const char* topPetFootnote = "Each friend's pet with the most XP, ever.";
    static constexpr const char* emptyNote = "Add friends to fill the leaderboard.";

    // What the list shows of a loaded board, decided without widgets.
    struct List {
        std::vector<BoardRow> shown;
        bool gapMark = false;                // before the eleventh row: the user's own, after the top ten
        std::optional<QString> toggle;       // "Show all 25" or "Show fewer"; none when nothing is cut
        bool emptyNote = false;              // nobody but the user is on the board
        friend bool operator==(const List&, const List&) = default;
    };
    [[nodiscard]] static List list(const std::vector<BoardRow>& rows, bool showAll);
    // The weekly board's reset in words, in the user's locale and zone; the top-pet board's rule.
    [[nodiscard]] static QString footnote(Board board, Date now, const FriendsFormat::DateStyle& dates);
    // The user's pet for the user's own row, a friend's photo once loaded, the shared built-in pet;
    // none shows the letter avatar.
    [[nodiscard]] static std::optional<QImage> picture(const BoardRow& row, const std::optional<QImage>& myPicture,
                                                       const std::map<QString, QImage>& pictures, const std::optional<QImage>& builtIn);

    // Everything referred to outlives the card; builtIn is the built-in pet's shared picture.
    BoardCard(Theme& theme, const RoundedFont& font, Friends& friends, Board board, std::optional<QImage> myPicture,
              const std::optional<QImage>& builtIn, const Clock& clock, FriendsFormat::DateStyle dates, QWidget* parent = nullptr);
    ~BoardCard() override;

    // Asks to confirm reporting a username; set by the owner.
    std::function<void(const QString& username)> onReport;

    [[nodiscard]] Board board() const { return m_board; }
    // A board chosen elsewhere (the preference changed): shows it with the list shortened again.
    void setBoard(Board board);
    void setMyPicture(std::optional<QImage> picture);
    [[nodiscard]] bool showAll() const { return m_showAll; }
    void toggleShowAll();
    // Reads the friends model and the clock and shows them.
    void refresh();
    // A row's menu: "Report Username…" on another person's named row; null for the others. The
    // caller owns it.
    [[nodiscard]] QMenu* contextMenu(const BoardRow& row);

    // For tests.
    [[nodiscard]] Segments* segments() const { return m_segments; }
    [[nodiscard]] Spinner* spinner() const { return m_spinner; }
    [[nodiscard]] const std::vector<BoardRowView*>& rows() const { return m_rows; }
    [[nodiscard]] QWidget* gapMark() const { return m_gap; }
    [[nodiscard]] TextButton* toggle() const { return m_toggle; }
    [[nodiscard]] ThemedLabel* note() const { return m_note; }
    [[nodiscard]] ThemedLabel* footnoteLabel() const { return m_footnote; }
    [[nodiscard]] const QString& footnoteSymbol() const { return m_footnoteSymbol; }

Q_SIGNALS:
    // The user chose a board with the segments.
    void boardChosen(Board board);

private:
    struct Shown;

    void showList();
    void showFootnote();

    Theme& m_theme;
    const RoundedFont& m_font;
    Friends& m_friends;
    Board m_board;
    std::optional<QImage> m_myPicture;
    const std::optional<QImage>& m_builtIn;
    const Clock& m_clock;
    FriendsFormat::DateStyle m_dates;
    bool m_showAll = false;
    std::unique_ptr<Shown> m_shown;   // what the list was last built from

    Segments* m_segments = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    Spinner* m_spinner = nullptr;
    std::vector<BoardRowView*> m_rows;
    QWidget* m_gap = nullptr;
    TextButton* m_toggle = nullptr;
    ThemedLabel* m_note = nullptr;
    QWidget* m_footnoteRow = nullptr;
    SymbolIcon* m_footnoteIcon = nullptr;
    ThemedLabel* m_footnote = nullptr;
    QString m_footnoteSymbol;
};
