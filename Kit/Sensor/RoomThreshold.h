#pragma once

// The detector that decides petting: it learns the room's light level from the readings it is fed
// and reports a cover when a hand darkens the sensor well below it, and an uncover when the hand
// lets go. Every rule counts readings; at ten readings a second, 3 readings last about 0.3 s and
// 3000 about five minutes.

#include "Kit/Sensor/SensorEngine.h"

#include <cstdint>
#include <optional>

class RoomThreshold {
public:
    using Event = SensorEngine::Event;

    static constexpr double coverShare = 0.2;     // lit room: below this share of the room is a cover reading
    static constexpr double releaseShare = 0.3;   // lit room: above this share of the room is a release reading
    static constexpr std::int64_t debounce = 3;   // readings for a cover in a lit room, and for any release
    static constexpr double darkestRoom = 10;     // lux; a dark room, and a cover reading in one
    static constexpr double lightAgain = 15;      // lux; dark room: above this is a release reading
    static constexpr double afkShare = 0.1;       // late in a long cover, at or above this share counts as dimmed
    static constexpr std::int64_t afkAfter = 3000;   // readings of one cover before the long-cover rule applies
    static constexpr std::int64_t settle = 100;      // readings for a cover in a dark room, and dimmed readings to re-learn

    // Whether the sensor gave a value: a negative reading stands for none, and a non-finite one
    // is never judged or shown.
    [[nodiscard]] static bool usable(double lux);

    // Feeds one reading in lux; a reading that is not usable changes nothing.
    std::optional<Event> read(double lux);
    // Forgets the room; uncover when a hand was taken to be on the sensor.
    std::optional<Event> recalibrate();

    // Covered while the room level is unknown or too dark to tell a shadow from it.
    [[nodiscard]] bool inTheDark() const;
    [[nodiscard]] std::optional<double> baseline() const { return m_baseline; }
    [[nodiscard]] bool covered() const { return m_covered; }

    friend bool operator==(const RoomThreshold&, const RoomThreshold&) = default;

private:
    std::optional<Event> readCovered(double lux, double room);
    std::optional<Event> readUncovered(double lux, double room);
    void release();

    std::optional<double> m_baseline;   // lux; absent until the first usable reading
    bool m_covered = false;
    std::int64_t m_streak = 0;       // consecutive readings arguing for a change of m_covered
    std::int64_t m_coveredFor = 0;   // readings since the current cover began
    std::int64_t m_dimmed = 0;       // consecutive dimmed readings late in a long cover
};
