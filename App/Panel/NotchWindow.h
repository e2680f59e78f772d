#pragma once

// The transparent panel the pet lives in, at the top centre of the built-in or primary display:
// it sizes and places the panel around the pet's feet with room for its animation, hearts and
// bursts, lets the user drag the pet to another place or screen (snapping home when dropped near
// it) and remembers the place, lets every click through except over the pet, and follows screen,
// preference and picture changes. Where no compositor blends windows, the panel is cut to the pet
// as each frame draws it. The owner decides when the pet may be seen (isShown). Main thread only.

#include "App/Drawing/PetView.h"
#include "App/Panel/NotchGeometry.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <memory>
#include <optional>
#include <vector>

class DragView;
namespace Platform::PanelWindow {
class Compositing;
}

class NotchWindow : public QObject {
    Q_OBJECT
public:
    explicit NotchWindow(PetView::Services services, QObject* parent = nullptr);
    ~NotchWindow() override;

    [[nodiscard]] bool isShown() const { return m_isShown; }
    // Takes effect with the next applyPreferences(); to hide at once, also hide panel().
    void setIsShown(bool shown) { m_isShown = shown; }
    [[nodiscard]] QWidget* panel() const;
    [[nodiscard]] PetView* view() const { return m_view.get(); }

    // Brings the panel up to date with the preferences and with isShown; also runs on every
    // change of the preferences.
    void applyPreferences();

    // The displays in the rules' coordinates, and the one the pet is at home on.
    [[nodiscard]] static std::vector<NotchGeometry::Screen> screens();
    [[nodiscard]] static std::optional<NotchGeometry::Screen> screen();

    // Where the feet were last placed (screen points, y upwards), and the stored place.
    [[nodiscard]] QPointF feet() const { return m_feet; }
    [[nodiscard]] std::optional<QPointF> position() const { return m_position; }
    // The panel's input region in its own coordinates: the pet, the whole panel or nothing.
    [[nodiscard]] QRect inputRegion() const { return m_inputRegion.value_or(QRect()); }

private:
    struct Drag {
        QPointF mouse;                // the pointer at the press
        QPointF feet;                 // the feet at the press
        std::optional<QPointF> live;  // once moved beyond the slop
    };

    void rebuild();
    void layout();
    void updateInput();
    void pressed(QPointF qtPointer);
    void dragMoved(QPointF qtPointer);
    void released();
    [[nodiscard]] QSizeF petSize() const;
    [[nodiscard]] std::optional<QPointF> home() const;
    [[nodiscard]] std::optional<QPointF> place(std::optional<QPointF> point, std::optional<QRectF> within) const;
    void watch(class QScreen* screen);
    void followCompositing();

    PetView::Services m_services;
    std::unique_ptr<DragView> m_panel;   // created once, never replaced
    std::unique_ptr<PetView> m_view;     // the panel's child, ended before it
    double m_petHeight;
    std::optional<QPointF> m_position;
    QPointF m_feet;
    std::optional<Drag> m_drag;
    bool m_isShown = false;
    std::optional<QRect> m_inputRegion;   // nothing until first set
    Platform::PanelWindow::Compositing* m_compositing;
};
