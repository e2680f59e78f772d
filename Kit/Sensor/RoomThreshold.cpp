#include "Kit/Sensor/RoomThreshold.h"

#include <cmath>

bool RoomThreshold::usable(double lux)
{
    return std::isfinite(lux) && lux >= 0;
}

std::optional<RoomThreshold::Event> RoomThreshold::read(double lux)
{
    if (!usable(lux))
        return std::nullopt;
    if (!m_baseline) {
        // The first usable reading is the room, whatever it is; it is never a cover.
        m_baseline = lux;
        return std::nullopt;
    }
    return m_covered ? readCovered(lux, *m_baseline) : readUncovered(lux, *m_baseline);
}

std::optional<RoomThreshold::Event> RoomThreshold::readCovered(double lux, double room)
{
    ++m_coveredFor;
    const bool dark = room < darkestRoom;
    const bool releasing = dark ? lux > lightAgain : lux > releaseShare * room;
    if (releasing) {
        if (++m_streak >= debounce) {
            release();
            return Event::uncover;
        }
    } else {
        m_streak = 0;
    }

    // A cover whose light has settled between a tenth and three tenths of the room is taken as a
    // darker room rather than a hand left on the sensor for good.
    if (m_coveredFor < afkAfter || dark)
        return std::nullopt;
    if (lux < afkShare * room) {
        m_dimmed = 0;
        return std::nullopt;
    }
    if (++m_dimmed < settle)
        return std::nullopt;
    m_baseline = lux;
    if (lux < darkestRoom)
        return std::nullopt;   // still covered, now judged as a dark room
    release();
    return Event::uncover;
}

std::optional<RoomThreshold::Event> RoomThreshold::readUncovered(double lux, double room)
{
    const bool dark = room < darkestRoom;
    const bool coverReading = dark ? lux < darkestRoom : lux < coverShare * room;
    if (coverReading) {
        // In a dark room a shadow is hard to tell from the room, so it takes far longer to count.
        if (++m_streak < (dark ? settle : debounce))
            return std::nullopt;
        m_streak = 0;
        m_covered = true;
        return Event::cover;
    }
    // The room level rises quickly when the room brightens and sinks slowly when it darkens.
    const double rate = lux > room ? 0.3 : 0.02;
    m_baseline = room + rate * (lux - room);
    m_streak = 0;
    return std::nullopt;
}

void RoomThreshold::release()
{
    m_covered = false;
    m_streak = 0;
    m_coveredFor = 0;
    m_dimmed = 0;
}

std::optional<RoomThreshold::Event> RoomThreshold::recalibrate()
{
    const bool wasCovered = m_covered;
    *this = RoomThreshold{};
    return wasCovered ? std::optional(Event::uncover) : std::nullopt;
}

bool RoomThreshold::inTheDark() const
{
    return m_covered && (!m_baseline || *m_baseline < darkestRoom);
}
