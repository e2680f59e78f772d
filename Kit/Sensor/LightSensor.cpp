#include "Kit/Sensor/LightSensor.h"

#include "Kit/Clock.h"
#include "Kit/MainThread.h"
#include "Kit/Observable.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <utility>

#include <pthread.h>

// What the service shares with its sensor threads. A thread that did not end within the wait of
// stop() keeps this alive after the service is gone.
struct LightSensor::Shared {
    std::mutex lock;   // guards recorder, paused and the flags of every Run
    std::condition_variable wake;   // a paused thread waits here for a resume, a recorder or its stop
    std::unique_ptr<SensorRecorder> recorder;
    bool paused = false;

    // Held while a hand-over is posted, so the service cannot be destroyed halfway through a post.
    std::mutex postLock;
    LightSensor* service = nullptr;
};

// One sensor thread's own requests and completion. A start never reuses them, so a thread that
// outlived a stop can never take a later start's cleared flags for its own.
struct LightSensor::Run {
    explicit Run(std::int64_t generation) : generation(generation) {}
    const std::int64_t generation;
    bool stop = false;          // under Shared::lock
    bool recalibrate = false;   // under Shared::lock
    std::binary_semaphore finished{0};
};

namespace {

constexpr auto stopWait = std::chrono::seconds(2);

}   // namespace

LightSensor::HandOver LightSensor::Loop::relearn()
{
    const std::optional<Event> released = m_threshold.recalibrate();
    // The time of the last hand-over stays: the next reading still waits out the interval.
    m_lastLux.reset();
    return {Status::armed(), std::nullopt, std::nullopt, released};
}

std::optional<LightSensor::HandOver> LightSensor::Loop::read(double lux, double now)
{
    if (!RoomThreshold::usable(lux))
        return std::nullopt;
    const std::optional<Event> event = m_threshold.read(lux);
    const bool due = !m_lastTime || now - *m_lastTime >= minInterval;
    const bool moved = !m_lastLux || std::abs(lux - *m_lastLux) > std::max(minShare * *m_lastLux, minLux);
    if (!event && !(due && moved))
        return std::nullopt;
    m_lastTime = now;
    m_lastLux = lux;
    return HandOver{status(), lux, m_threshold.baseline(), event};
}

LightSensor::HandOver LightSensor::Loop::end() const
{
    return {Status::off(), std::nullopt, std::nullopt,
            m_threshold.covered() ? std::optional(Event::uncover) : std::nullopt};
}

LightSensor::Status LightSensor::Loop::status() const
{
    if (!m_threshold.covered())
        return Status::armed();
    return m_threshold.inTheDark() ? Status::dark() : Status::covered();
}

LightSensor::LightSensor(SensorEngine::Config config, std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
    , m_shared(std::make_shared<Shared>())
{
    m_shared->service = this;
}

LightSensor::LightSensor(std::unique_ptr<SensorEngine> engine, std::shared_ptr<const Clock> clock, QObject* parent)
    : LightSensor(engine->config(), std::move(clock), parent)
{
    m_pendingEngine = std::move(engine);
}

LightSensor::~LightSensor()
{
    {
        const std::lock_guard guard(m_shared->postLock);
        m_shared->service = nullptr;
    }
    if (m_thread.joinable())
        endThread();
}

void LightSensor::start()
{
    if (m_thread.joinable())
        return;
    // The built-in sensor is opened on the sensor thread: opening reads it, and a slow device must
    // never hold up the main thread.
    std::unique_ptr<SensorEngine> engine = std::move(m_pendingEngine);
    const bool opened = engine != nullptr;
    auto run = std::make_shared<Run>(m_generation + 1);
    try {
        m_thread = std::thread(&LightSensor::work, m_shared, run, std::move(engine), m_config, m_clock);
    } catch (const std::system_error& e) {
        setUnavailable(e.what());
        return;
    }
    m_run = std::move(run);
    ++m_generation;
    if (opened)
        Observable::publish(this, m_status, Status::armed(), &LightSensor::statusChanged);
}

void LightSensor::setUnavailable(const std::string& reason)
{
    Observable::publish(this, m_status, Status::unavailable(QString::fromStdString(reason)), &LightSensor::statusChanged);
}

void LightSensor::stop()
{
    if (!m_thread.joinable())
        return;
    endThread();
    ++m_generation;   // drops every hand-over the old thread still has queued
    Observable::publish(this, m_status, Status::off(), &LightSensor::statusChanged);
    // A cover always ends with an uncover, even when the sensor stops under the hand.
    if (m_lastEvent == Event::cover)
        publishEvent(Event::uncover);
    Observable::publish(this, m_lastEvent, std::optional<Event>(), &LightSensor::lastEventChanged);
}

void LightSensor::stopForClosedLid()
{
    stop();
    Observable::publish(this, m_status, Status::lidClosed(), &LightSensor::statusChanged);
}

void LightSensor::recalibrate()
{
    if (!m_thread.joinable())
        return;
    const std::lock_guard guard(m_shared->lock);
    m_run->recalibrate = true;
}

void LightSensor::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    {
        const std::lock_guard guard(m_shared->lock);
        m_shared->paused = paused;
    }
    m_shared->wake.notify_all();
}

void LightSensor::startRecording(std::unique_ptr<SensorRecorder> recorder)
{
    {
        const std::lock_guard guard(m_shared->lock);
        std::swap(m_shared->recorder, recorder);
    }
    m_shared->wake.notify_all();
    // The recorder attached before, if any, is released here, outside the lock.
}

void LightSensor::stopRecording()
{
    std::unique_ptr<SensorRecorder> taken;
    {
        const std::lock_guard guard(m_shared->lock);
        taken = std::move(m_shared->recorder);
    }
    // Out of the thread's reach now, so closing cannot race a write.
    if (taken)
        taken->close();
}

void LightSensor::endThread()
{
    {
        const std::lock_guard guard(m_shared->lock);
        m_run->stop = true;
    }
    m_shared->wake.notify_all();
    // A thread still stuck in a read after the wait is left to end by itself at its next check of
    // its own stop flag; nothing it does after that can be seen.
    if (m_run->finished.try_acquire_for(stopWait))
        m_thread.join();
    else
        m_thread.detach();
    m_run.reset();
}

void LightSensor::work(std::shared_ptr<Shared> shared, std::shared_ptr<Run> run, std::unique_ptr<SensorEngine> engine,
                       SensorEngine::Config config, std::shared_ptr<const Clock> clock)
{
    pthread_setname_np(pthread_self(), "tessiv.sensor");
    const auto handOver = [&](const HandOver& h) {
        const std::lock_guard guard(shared->postLock);
        if (LightSensor* const service = shared->service)
            MainThread::post(service, [service, h, generation = run->generation] { service->receive(h, generation); });
    };

    if (!engine) {
        std::optional<std::string> failure;
        try {
            engine = SensorEngine::openIOKit(config);
        } catch (const SensorEngine::Error& e) {
            failure = e.text();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (failure) {
            // The main thread takes this thread back when the failure arrives.
            handOver({Status::unavailable(QString::fromStdString(*failure)), std::nullopt, std::nullopt, std::nullopt});
            run->finished.release();
            return;
        }
        handOver({Status::armed(), std::nullopt, std::nullopt, std::nullopt});
    }

    Loop loop;
    for (;;) {
        bool relearn = false;
        {
            std::unique_lock guard(shared->lock);
            const auto idle = [&] { return shared->paused && !shared->recorder && !run->stop; };
            if (idle()) {
                guard.unlock();
                handOver(loop.relearn());   // releases a held cover now; the room is learned anew on resume
                guard.lock();
                shared->wake.wait(guard, [&] { return !idle(); });
            }
            if (run->stop)
                break;
            relearn = std::exchange(run->recalibrate, false);
        }
        if (relearn)
            handOver(loop.relearn());

        // The source paces the loop: the built-in sensor's read waits for its next deadline.
        const std::optional<SensorEngine::Sample> sample = engine->step();
        if (!sample) {
            handOver(loop.end());
            break;
        }
        {
            const std::lock_guard guard(shared->lock);
            if (run->stop)
                break;
            if (shared->recorder)
                shared->recorder->write(sample->timeMs, sample->lux);
        }
        if (const std::optional<HandOver> h = loop.read(sample->lux, clock->monotonic()))
            handOver(*h);
    }
    engine.reset();   // closes the source before a waiting stop() goes on
    run->finished.release();
}

void LightSensor::receive(const HandOver& handOver, std::int64_t generation)
{
    // An observer may stop or restart the service from any of these signals; what is left of the
    // hand-over then belongs to a thread that is gone.
    const auto current = [&] { return generation == m_generation; };
    if (!current())
        return;
    if (handOver.status.kind == Status::Kind::unavailable) {
        // The sensor could not be opened and its thread has ended: stopped, so a later start tries again.
        m_thread.join();
        m_run.reset();
        ++m_generation;
    }
    Observable::publish(this, m_status, handOver.status, &LightSensor::statusChanged);
    if (handOver.lux && current())
        Observable::publish(this, m_lux, *handOver.lux, &LightSensor::luxChanged);
    if (handOver.room && current())
        Observable::publish(this, m_room, *handOver.room, &LightSensor::roomChanged);
    if (handOver.event && current())
        publishEvent(*handOver.event);
}

void LightSensor::publishEvent(Event event)
{
    Observable::publish(this, m_lastEvent, std::optional(event), &LightSensor::lastEventChanged);
    // A copy, so a callback that replaces itself is not destroyed while it runs.
    const std::function<void()> callback = event == Event::cover ? onCover : onUncover;
    if (callback)
        callback();
}
