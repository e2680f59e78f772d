#pragma once

// The panel the tray's paw opens: the pet's name and mood, the way to the settings and the way
// out. It closes as soon as the user clicks elsewhere. Until the menu's own views are built, this
// is all it holds.

#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

class PetModel;
class RoundedFont;
class Theme;
class ThemedLabel;

class MenuPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 280;
    static constexpr int gap = 6;   // between the tray's icon and the panel

    // Where the panel goes for a tray icon at `icon` (empty when the tray does not say) on a
    // screen whose free area is `screen`: under an icon in the screen's upper half, else above it,
    // its middle on the icon's, and always inside the screen; at the top right without an icon.
    [[nodiscard]] static QRect placement(QRect icon, QSize panel, QRect screen);

    MenuPanel(Theme& theme, const RoundedFont& font, PetModel& model, std::function<void()> openSettings, std::function<void()> quit);

    // Opens next to the tray icon, on the screen that holds it.
    void popUp(QRect icon);

    [[nodiscard]] ThemedLabel* name() const { return m_name; }
    [[nodiscard]] ThemedLabel* mood() const { return m_mood; }

private:
    void refresh();

    PetModel& m_model;
    ThemedLabel* m_name;
    ThemedLabel* m_mood;
};
