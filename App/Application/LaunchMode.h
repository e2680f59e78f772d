#pragma once

// How the program was asked to run, read from its environment once at start: the developer's
// demo renderer (TESSIV_RENDER_DEMO names its output folder) or the application, which may be
// told to open its settings shortly after launching (TESSIV_OPEN_SETTINGS is exactly "1").

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

struct LaunchMode {
    std::optional<QString> demoFolder;   // set and not empty: render the demo there and exit
    bool openSettings = false;

    [[nodiscard]] static LaunchMode from(const QProcessEnvironment& environment);
    // The platform to run on when the program must choose: Qt's offscreen one for the demo, which
    // shows nothing and needs no display, unless QT_QPA_PLATFORM or a -platform argument asks for
    // one; none otherwise.
    [[nodiscard]] std::optional<QString> platform(const QProcessEnvironment& environment, const QStringList& arguments) const;
    friend bool operator==(const LaunchMode&, const LaunchMode&) = default;
};
