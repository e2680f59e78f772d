#pragma once

// The front camera of the hand-capture window and the reading of its frames.
// Frames arrive as BGRA images on the camera's own worker; only the newest is kept (late frames are
// dropped, never queued), and at most one frame per 0.1 s of the media clock is read for a hand
// pose and a face. Readings, previews and snapshots reach the main thread through queued hops
// that hold the camera weakly, so nothing lands after it is gone. The main thread never decodes or
// analyses a frame.
// The methods are virtual so that the capture model can be driven by a fake camera in tests.

#include "Kit/Hand/HandGuide.h"

#include <QImage>
#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class HandCamera : public QObject {
    Q_OBJECT
public:
    // The analysis of one frame.
    struct Reading {
        std::optional<HandGuide::Pose> pose;   // the largest hand, normalised, origin bottom left
        std::optional<QRectF> face;            // the widest face, normalised, origin bottom left
        double aspect = 16.0 / 9.0;            // frame width / max(frame height, 1)
    };

    class SetupError : public std::runtime_error {
    public:
        SetupError() : std::runtime_error("noCamera") {}
    };

    using ReadingCallback = std::function<void(const Reading&)>;
    using SnapshotDone = std::function<void(std::optional<QImage>)>;

    // Nothing runs yet: no device is opened until configure().
    explicit HandCamera(QObject* parent = nullptr);
    ~HandCamera() override;

    // Called on the main thread for every analysed frame.
    void setOnReading(ReadingCallback onReading) { m_onReading = std::move(onReading); }

    // Sets the camera up once; throws SetupError when no camera can be used. A failure leaves it
    // unconfigured, so the next call tries again.
    virtual void configure();
    // Start and stop delivering and reading frames; both return at once.
    virtual void start();
    virtual void stop();
    // The newest frame as a still image (or nothing), to `done` on the main thread; stops further
    // frames from being stored or read. Returns at once.
    virtual void snapshot(SnapshotDone done);

Q_SIGNALS:
    // The newest frame scaled for display, as the camera sees it (not mirrored), at the camera's
    // rate; on the main thread.
    void previewed(const QImage& frame);

protected:
    // For subclasses (and fakes) to hand a reading to the callback.
    void deliver(const Reading& reading) const
    {
        if (m_onReading)
            m_onReading(reading);
    }

private:
    ReadingCallback m_onReading;
};
