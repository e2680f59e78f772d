/*
 * Picks a sensor once, at construction, and then paces reads by one running deadline; sample times
 * count from the end of construction.
 */
#include "src/BuiltInSource.h"

#include <stdexcept>

namespace wb {

BuiltInSource::BuiltInSource(const Platform::AmbientLight& light, double periodMs, std::shared_ptr<const MonotonicClock> clock)
    : m_periodMs(periodMs), m_originMs(0), m_clock(std::move(clock))
{
    auto services = light.services();
    if (!services)
        throw std::runtime_error("no sysfs services available");
    for (Platform::AmbientLightService& service : *services) {
        Platform::AmbientLightReader reader(std::move(service));
        if (reader.lux()) {
            m_reader = std::move(reader);
            break;
        }
    }
    if (!m_reader)
        throw std::runtime_error("no ambient light sensor found on this machine");
    m_originMs = m_clock->nowMs();
}

int32_t BuiltInSource::read(double& tMs, double& lux)
{
    const double now = m_clock->nowMs();
    if (m_deadlineMs == 0)
        m_deadlineMs = now;
    m_clock->sleepMs(m_deadlineMs - now);
    m_deadlineMs += m_periodMs;
    const double after = m_clock->nowMs();
    // With a 100 ms period, a read due at 1000 but made at 1250 moves the deadline to 1100, then
    // here to 1250, so the missed periods are dropped.
    if (m_deadlineMs < after)
        m_deadlineMs = after;
    tMs = after - m_originMs;
    lux = m_reader->lux().value_or(-1);
    return 1;
}

}   // namespace wb
