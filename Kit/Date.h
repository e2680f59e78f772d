#pragma once

// A moment as seconds since 2001-01-01 00:00:00 UTC, the origin that stored moods and the
// drawing schedules (hops, blinks) are tied to.

#include <chrono>
#include <compare>

struct Date {
    double seconds = 0;   // since 2001-01-01 00:00:00 UTC

    // Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
    static constexpr double unixOffset = 978307200.0;

    static Date fromUnix(double unixSeconds) { return {unixSeconds - unixOffset}; }
    static Date fromSystem(std::chrono::system_clock::time_point t);
    [[nodiscard]] double unixSeconds() const { return seconds + unixOffset; }
    // To the microsecond; a moment beyond the clock's range gives its first or last time point, and
    // not-a-number the Unix epoch.
    [[nodiscard]] std::chrono::system_clock::time_point toSystem() const;

    friend Date operator+(Date d, double s) { return {d.seconds + s}; }
    friend Date operator-(Date d, double s) { return {d.seconds - s}; }
    friend double operator-(Date a, Date b) { return a.seconds - b.seconds; }
    friend auto operator<=>(const Date&, const Date&) = default;
};
