#pragma once

// The guided sensor test: a 60-second script of timed steps, and its grading, which replays the
// recorded readings through the same RoomThreshold rules that decide petting, so the result tells
// whether petting would be recognised in the user's room.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SensorTest {

enum class Hand { off, on, near };

struct Step {
    double start;   // seconds from the start of the test; a step holds start <= t < end
    double end;
    std::string_view prompt;
    Hand hand;
    friend bool operator==(const Step&, const Step&) = default;
};

inline constexpr std::array<Step, 8> steps{{
    {0, 10, "Sit as you usually do, hands off", Hand::off},
    {10, 15, "Cover the sensor with your hand", Hand::on},
    {15, 20, "Let go", Hand::off},
    {20, 25, "Cover it again", Hand::on},
    {25, 30, "Let go", Hand::off},
    {30, 40, "Lean in close, without covering it", Hand::near},
    {40, 50, "Cover it and hold still", Hand::on},
    {50, 60, "Let go and sit back", Hand::off},
}};

inline constexpr double seconds = 60;   // length of the test
inline constexpr double grace = 2;      // seconds at the start of each step left ungraded while the user follows the prompt

struct StepResult {
    Step step;
    std::int64_t readings = 0;   // graded readings of the step
    double petted = 0;           // share of them during which the detector was covered

    [[nodiscard]] bool passed() const;
    friend bool operator==(const StepResult&, const StepResult&) = default;
};

struct Result {
    std::vector<StepResult> steps;
    double room = 0;                      // lux, learned during the first step
    std::optional<double> handShare;      // light the covering hand lets through, share of the room
    std::optional<double> leanShare;      // lowest light while leaning in, share of the room
    double updatesPerSecond = 0;          // how often the reading changed

    [[nodiscard]] bool tooDark() const { return room < 10; }
    [[nodiscard]] std::int64_t passed() const;
    [[nodiscard]] bool allPassed() const;
    // One line for the user, numbers in the C locale.
    [[nodiscard]] std::string summary() const;
    friend bool operator==(const Result&, const Result&) = default;
};

struct Reading {
    double seconds;   // from the start of the test
    double lux;
};

// The first step holding t; nothing before 0 and from 60 on.
[[nodiscard]] std::optional<Step> step(double at);
// Grades a recorded trace file whose times count from the start of the test. Throws
// SensorEngine::Error when it cannot be opened; a malformed line ends the readings graded.
[[nodiscard]] Result grade(const std::string& traceAt);
[[nodiscard]] Result grade(const std::vector<Reading>& samples);

}   // namespace SensorTest
