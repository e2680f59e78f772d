#pragma once

// The pet as a widget: one PetDrawing frame of the model's state per redraw, on a timeline whose
// interval follows the model's draw rate. The rate is a ceiling: a step of the timeline repaints
// only a frame that differs by a device pixel from the one painted last, and only where the two
// differ; the timeline sleeps through the steps that would not. The timeline stops while the rate says stopped, and for the panel while the pet is not
// shown; a change of the model still repaints. The widget takes no mouse input, so clicks reach
// whatever hosts it.

#include "App/Drawing/PetDrawing.h"

#include <QWidget>

#include <functional>
#include <optional>

class Clock;
class PetModel;
class QTimer;
namespace Platform {
class Defaults;
}

class PetView : public QWidget {
    Q_OBJECT
public:
    using State = PetDrawing::State;
    using HandLook = ::HandLook;
    using Layout = PetDrawing::Layout;

    // The panel is the one use that pauses with the pet hidden and shows XP bursts.
    enum class Use { panel, preview };

    // What the view draws from and with; every one outlives the view. The bitmaps' caches are
    // shared by every view of the process.
    struct Services {
        PetModel& model;
        Platform::Defaults& defaults;   // the "still" preference
        const Clock& clock;
        Sprites& sprites;
        HandFrames& hands;
        PetBody& bodies;
    };

    PetView(Services services, double petHeight, Use use, QWidget* parent = nullptr);
    ~PetView() override;

    [[nodiscard]] static Layout layout(const QImage& picture, QSizeF canvas, double petHeight)
    {
        return PetDrawing::layout(picture, canvas, petHeight);
    }

    // One frame drawn offscreen, as the demo frames draw it; see PetDrawing::draw.
    static void draw(QPainter& painter, QSizeF size, double time, const State& state, const Floaters& floaters,
                     const XPBursts& bursts, double petHeight, const std::optional<PetBody::Rendered>& body,
                     PetDrawing::Pictures& pictures)
    {
        PetDrawing::draw(painter, size, time, state, floaters, bursts, petHeight, body, pictures);
    }

    [[nodiscard]] double petHeight() const { return m_petHeight; }
    [[nodiscard]] bool isPreview() const { return m_use == Use::preview; }
    // Whether the timeline runs, and the draw rate's interval in milliseconds.
    [[nodiscard]] bool isAnimating() const;
    [[nodiscard]] int frameInterval() const;
    // Frames painted so far.
    [[nodiscard]] int paintedFrames() const { return m_paintedFrames; }

    // The frame at the clock's time into a picture of the view's size at scale pixels per point,
    // as a paint would draw it.
    [[nodiscard]] QImage render(double scale) const;
    [[nodiscard]] QImage render(double scale, double time) const;

    // Where set, every paint draws its frame offscreen at the screen's scale first and hands it
    // here (a window without a compositor cuts itself to it).
    std::function<void(const QImage& frame)> onFrame;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void evaluate();
    void retime();
    void step();
    void plan();
    [[nodiscard]] PetDrawing::Footprint footprint(double time) const;
    [[nodiscard]] State state() const;
    [[nodiscard]] const XPBursts& bursts() const;
    void drawFrame(QPainter& painter, double time) const;

    Services m_services;
    double m_petHeight;
    Use m_use;
    std::optional<PetBody::Rendered> m_body;
    QTimer* m_timeline;
    bool m_counted = false;   // a preview on screen, counted by the model
    std::optional<PetDrawing::Footprint> m_painted;   // of the frame painted last
    int m_paintedFrames = 0;
    bool m_running = false;   // the timeline runs: not stopped by the rate, nor by a hidden pet
    int m_interval = 0;       // ms, the draw rate's
    Floaters m_plannedFloaters;   // as the last plan saw them
    XPBursts m_plannedBursts;

    static constexpr double lookAhead = 1;   // seconds of steps evaluated at once
};
