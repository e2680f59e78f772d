#pragma once

// The hand camera's one worker thread. Frames are offered from whatever thread the video sink
// delivers on; the offer only replaces the newest frame, so late frames are dropped, never queued.
// The worker turns the newest frame into a BGRA picture, hands a display-sized copy to `preview`,
// and reads it for a hand and a face when the throttle allows. `preview`, `reading` and a
// snapshot's completion are called on the worker thread; the owner hops them to its own.

#include "App/Capture/HandCamera.h"
#include "App/Capture/ReadThrottle.h"

#include <QImage>
#include <QSize>
#include <QVideoFrame>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CameraWorker {
public:
    using Reader = std::function<HandCamera::Reading(const QImage& frame)>;
    using Clock = std::function<double()>;   // monotonic seconds
    struct Outputs {
        std::function<void(const QImage&)> preview;
        std::function<void(const HandCamera::Reading&)> reading;
    };

    static constexpr QSize previewBox{960, 540};
    // The threads a read may use, the worker's own included.
    static constexpr int readThreads = 2;

    // `makeReader` runs on the worker as soon as it starts, so that loading the models keeps off
    // the caller's thread.
    CameraWorker(std::function<Reader()> makeReader, Outputs outputs, Clock clock = monotonic);
    ~CameraWorker();
    CameraWorker(const CameraWorker&) = delete;
    CameraWorker& operator=(const CameraWorker&) = delete;

    // Any thread; stored only while reading is on.
    void offer(const QVideoFrame& frame);
    // Reading on or off; both forget the stored frame.
    void start();
    void stop();
    // Reading off, the stored frame kept; `done` gets it as a picture, or nothing.
    void snapshot(std::function<void(std::optional<QImage>)> done);

    [[nodiscard]] static double monotonic();

private:
    void run(const std::function<Reader()>& makeReader);
    // The stored frame as a picture, converted once however often it is asked for.
    std::optional<QImage> picture(const QVideoFrame& frame, std::uint64_t serial);

    Outputs m_outputs;
    Clock m_clock;

    std::mutex m_lock;   // guards everything down to m_thread
    std::condition_variable m_wake;
    bool m_reading = true;
    bool m_quit = false;
    QVideoFrame m_latest;
    double m_latestTime = 0;
    std::uint64_t m_serial = 0;    // of m_latest; 0 when there is none
    std::uint64_t m_handled = 0;   // the last serial the worker looked at
    std::vector<std::function<void(std::optional<QImage>)>> m_snapshots;
    ReadThrottle m_throttle;

    // Worker-only: the picture of the frame converted last.
    std::uint64_t m_convertedSerial = 0;
    std::optional<QImage> m_converted;

    std::thread m_thread;   // last: it starts once everything above exists
};
