/*
 * Passes the newest camera frame from offer to one worker thread, which converts it, previews it
 * and, when the throttle lets it, reads it. The other threads change the shared state under
 * m_lock, and run sleeps until the frame serial moves past the last handled one, a snapshot is
 * pending or the worker must quit. Conversion, reading and callbacks happen with the lock
 * released, so run looks at the state afresh once it has the lock again.
 */
#include "App/Capture/CameraWorker.h"

#include "Platform/Camera/FrameImage.h"
#include "Platform/Failures/Failures.h"
#include "Platform/Vision/VisionLoader.h"
#include "Platform/Vision/VisionModule.h"

#include <algorithm>
#include <chrono>

CameraWorker::CameraWorker(std::function<Reader()> makeReader, Outputs outputs, Clock clock)
    : m_outputs(std::move(outputs)), m_clock(std::move(clock)),
      m_thread([this, makeReader = std::move(makeReader)] { run(makeReader); })
{
}

CameraWorker::~CameraWorker()
{
    {
        const std::lock_guard lock(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    // Waits for a conversion, reading or callback under way to end, so the worker must not be
    // destroyed from one of its own callbacks.
    m_thread.join();
}

double CameraWorker::monotonic()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CameraWorker::offer(const QVideoFrame& frame)
{
    const double now = m_clock();
    {
        const std::lock_guard lock(m_lock);
        if (!m_reading || !frame.isValid())
            return;
        m_latest = frame;
        m_latestTime = now;
        ++m_serial;
    }
    m_wake.notify_all();
}

void CameraWorker::start()
{
    const std::lock_guard lock(m_lock);
    m_reading = true;
    m_latest = {};
    // The new serial also outdates the converted picture: if frame 7 was converted, this makes the
    // serial 8, and a snapshot taken before the next frame gets nothing instead of picture 7.
    m_handled = ++m_serial;   // nothing stored: nothing to handle
}

void CameraWorker::stop()
{
    const std::lock_guard lock(m_lock);
    m_reading = false;
    m_latest = {};
    m_handled = ++m_serial;
}

void CameraWorker::snapshot(std::function<void(std::optional<QImage>)> done)
{
    {
        const std::lock_guard lock(m_lock);
        m_reading = false;
        m_snapshots.push_back(std::move(done));
    }
    m_wake.notify_all();
}

std::optional<QImage> CameraWorker::picture(const QVideoFrame& frame, std::uint64_t serial)
{
    if (serial != m_convertedSerial) {
        m_converted = frame.isValid() ? Platform::FrameImage::bgraImage(frame) : std::nullopt;
        m_convertedSerial = serial;
    }
    return m_converted;
}

void CameraWorker::run(const std::function<Reader()>& makeReader)
{
    // OpenCV's default of a thread per core burns several times the processor for twice the speed.
    const Platform::VisionModule* vision = Platform::VisionLoader::shared().module();
    const auto cap = vision ? vision->capThreads(readThreads) : nullptr;
    Reader read;
    try {
        read = makeReader ? makeReader() : Reader();
    } catch (...) {
        Platform::Failures::noteHandled("the hand camera's vision");
    }
    std::unique_lock lock(m_lock);
    while (true) {
        // The condition is tested before sleeping, so a frame offered while makeReader was still
        // loading is not missed.
        m_wake.wait(lock, [this] { return m_quit || !m_snapshots.empty() || m_serial != m_handled; });
        if (m_quit)
            return;
        const QVideoFrame frame = m_latest;
        const std::uint64_t serial = m_serial;
        if (!m_snapshots.empty()) {
            // Taken out under the lock and called without it, so a completion may call back into
            // the worker. m_handled stays as it was: an unhandled frame is still previewed on the
            // next pass, from the picture already converted.
            auto jobs = std::exchange(m_snapshots, {});
            lock.unlock();
            const std::optional<QImage> image = picture(frame, serial);
            for (auto& done : jobs)
                if (done)
                    done(image);
            lock.lock();
            continue;
        }
        m_handled = serial;
        const double arrived = m_latestTime;
        lock.unlock();

        const std::optional<QImage> image = picture(frame, serial);
        if (image && m_outputs.preview)
            m_outputs.preview(Platform::FrameImage::fitted(*image, previewBox));

        lock.lock();
        // m_reading is tested again because stop or snapshot may have come during the conversion.
        const bool due = image && m_reading && m_throttle.isDue(arrived);
        if (!due)
            continue;
        m_throttle = m_throttle.reading(arrived);
        lock.unlock();
        if (m_outputs.reading) {
            HandCamera::Reading found;
            found.aspect = double(image->width()) / std::max(image->height(), 1);
            try {
                if (read)
                    found = read(*image);
            } catch (...) {
                // A failed read finds no hand and no face.
                Platform::Failures::noteHandled("a hand camera reading");
            }
            m_outputs.reading(found);
        }
        lock.lock();
    }
}
