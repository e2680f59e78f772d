#pragma once

// The window the tray's paw opens, holding the menu's content. It closes as soon as the user
// clicks elsewhere; there is no paw button to click again, so closing it hides it.

#include <QRect>
#include <QSize>
#include <QWidget>

class MenuView;
class Theme;

class MenuPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 6;   // between the tray's icon and the panel

    // Where the panel goes for a tray icon at `icon` (empty when the tray does not say) on a
    // screen whose free area is `screen`: under an icon in the screen's upper half, else above it,
    // its middle on the icon's, and always inside the screen; at the top right without an icon.
    [[nodiscard]] static QRect placement(QRect icon, QSize panel, QRect screen);

    // Takes ownership of view.
    MenuPanel(Theme& theme, MenuView* view);

    // Opens next to the tray icon, on the screen that holds it, and stays against the icon as its
    // content grows and shrinks.
    void popUp(QRect icon);

    [[nodiscard]] MenuView& view() const { return *m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    MenuView* m_view;
    QRect m_icon;   // the tray icon it last opened at
};
