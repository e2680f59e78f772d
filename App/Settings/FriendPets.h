#pragma once

// The grid of one friend's pets under the friend's expanded row, lined up with the row's texts.
// Until the friend's pets have loaded once it shows a spinner. Each time it comes on screen it
// asks the friends model for the pets again; a list loaded earlier shows at once meanwhile, and
// the grid follows the model as the list and the pictures arrive.

#include "App/Look/Theme.h"
#include "Kit/Cloud/FriendEntry.h"

#include <QImage>
#include <QWidget>

#include <optional>

class Friends;
class RoundedFont;
class Spinner;
class TileGrid;
class QVBoxLayout;

class FriendPets : public QWidget {
    Q_OBJECT
public:
    static constexpr int leading = 42;   // the person row's avatar and its spacing
    static constexpr int leastColumn = 96;
    static constexpr int gridSpacing = 10;
    static constexpr int spinnerHeight = 60;

    // builtIn: the built-in pet's shared picture.
    FriendPets(Theme& theme, const RoundedFont& font, Friends& friends, FriendEntry friendEntry, const std::optional<QImage>& builtIn,
               QWidget* parent = nullptr);

    // Null while the spinner shows.
    [[nodiscard]] TileGrid* grid() const { return m_grid; }
    [[nodiscard]] Spinner* spinner() const { return m_spinner; }
    // Loads started, one per appearance.
    [[nodiscard]] int loads() const { return m_loads; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    Theme& m_theme;
    const RoundedFont& m_font;
    Friends& m_friends;
    FriendEntry m_friend;
    const std::optional<QImage>& m_builtIn;
    QVBoxLayout* m_column;
    TileGrid* m_grid = nullptr;
    Spinner* m_spinner = nullptr;
    int m_loads = 0;
};
