#pragma once

// The plain-text support report the user copies from the settings window: the computer, its
// screens, the light sensor and how the pet is petted. A value: its text depends on its fields only.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct DeviceReport {
    struct Screen {
        QString name;
        int width = 0;    // points
        int height = 0;   // points
        double scale = 1;   // pixels per point
        bool builtIn = false;
        double notch = 0;   // top inset in points; 0 without a camera housing
        bool main = false;  // first in the desktop's list
        friend bool operator==(const Screen&, const Screen&) = default;
    };

    QString version;
    QString build;
    QString model;    // the computer's product name
    QString chip;     // the processor's model name
    QString system;   // the operating system's pretty name
    std::vector<Screen> screens;
    bool lidClosed = false;
    QString sensor;   // the light sensor's status in words
    std::optional<QString> sensorTrouble;
    double lux = 0;
    double room = 0;
    bool coverSensor = false;
    bool pointer = false;
    std::optional<QString> username;
    std::optional<QString> sensorTest;   // the last graded test's summary
    std::uint64_t failures = 0;          // failures handled by going on since the start, each in the log

    // Lines joined by a line feed, none after the last.
    [[nodiscard]] QString text() const;
    // A whole number without a point, anything else with one decimal, in the C locale. A value that
    // is not finite or too large for a 64-bit integer prints as its shortest form ("inf", "1e+20").
    [[nodiscard]] static QString number(double value);

    friend bool operator==(const DeviceReport&, const DeviceReport&) = default;
};
