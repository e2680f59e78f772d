#pragma once

// How the program was asked to run, read from its environment once at start: the developer's
// demo renderer (TESSIV_RENDER_DEMO names its output folder) or the application, which may be
// told to open its settings shortly after launching (TESSIV_OPEN_SETTINGS is exactly "1").

#include <QProcessEnvironment>
#include <QString>

#include <optional>

struct LaunchMode {
    std::optional<QString> demoFolder;   // set and not empty: render the demo there and exit
    bool openSettings = false;

    [[nodiscard]] static LaunchMode from(const QProcessEnvironment& environment);
    friend bool operator==(const LaunchMode&, const LaunchMode&) = default;
};
