#pragma once

// A top-level window of the application around one page: fixed in size, movable by its
// background as well as by its title bar, and brought forward in the middle of the screen.

#include <QSize>
#include <QString>
#include <QWidget>

#include <initializer_list>

class Theme;

class RoomWindow : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of page, which brings its own chrome.
    RoomWindow(const QString& title, QSize size, QWidget* page);

    enum class Placement {
        centredWhenHidden,   // centred on the primary screen whenever it is not on screen
        centredOnce,         // centred the first time only; after a close it comes back where it was
    };

    // Placed, then shown, raised and activated.
    void present(Placement placement = Placement::centredWhenHidden);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_shownBefore = false;
};

// A page on the paper chrome with the windows' usual margins, its parts stacked from the top.
[[nodiscard]] QWidget* roomPage(Theme& theme, QSize size, std::initializer_list<QWidget*> parts);
