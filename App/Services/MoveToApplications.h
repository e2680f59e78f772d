#pragma once

// The offer, at launch, to move the program into an applications folder, where it can keep
// itself up to date, and the move: other running copies there are ended, the program's file is
// copied in, a small shell script waits for this process to end and starts the new copy, the old
// copy goes to the trash and the application quits. Only builds that name an update feed offer
// it. The program's file is the AppImage when it runs as one, else its executable. Main thread.

#include "Kit/AppMove.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include <sys/types.h>

class Clock;
class Dialogs;
namespace Platform {
class Bundle;
class Defaults;
class Processes;
class StandardFolders;
}   // namespace Platform

class MoveToApplications {
public:
    static constexpr QLatin1StringView dontAskKey{"moveToApplications.dontAsk"};
    // Names the one folder that counts as the applications folder, when set and not empty.
    static constexpr const char* applicationsVariable = "TESSIV_APPLICATIONS";
    // Run as: sh -c <script> sh <this process's id> <new copy> <read-only volume or "">.
    static constexpr const char* relaunchScript = "while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.1; done\n"
                                                  "[ -n \"$3\" ] && /usr/bin/umount -q \"$3\"\n"
                                                  "exec \"$2\"";
    static constexpr std::chrono::milliseconds quitTimeout{5'000};
    static constexpr std::chrono::milliseconds quitSlice{100};

    struct Services {
        Platform::Defaults& defaults;
        Dialogs& dialogs;
        const Platform::Bundle& bundle;
        const Platform::StandardFolders& environment;   // APPIMAGE, HOME and TESSIV_APPLICATIONS
        Platform::Processes& processes;
        AppMove::Trash trash;   // into the user's trash
        const Clock& clock;     // its monotonic time bounds the wait for another copy
        // Handles events for about this long.
        std::function<void(std::chrono::milliseconds)> spin = &MoveToApplications::handleEvents;
        // Starts a program detached from this process; false when it cannot be started.
        std::function<bool(const QString& program, const QStringList& arguments)> launch = &MoveToApplications::startDetached;
        std::function<void()> quit = &MoveToApplications::quitApplication;
        std::filesystem::path executable = ownExecutable();
        pid_t pid = ownPid();
        uid_t uid = ownUser();
        AppMove::VolumeTest readOnlyVolume = &AppMove::readOnlyVolume;
    };

    explicit MoveToApplications(Services services);

    // Shows the offer when it applies and moves when asked; true exactly when the move has
    // started and the application is quitting.
    bool offerIfNeeded();

    [[nodiscard]] static std::vector<std::filesystem::path> applicationFolders(const Platform::StandardFolders& environment);
    [[nodiscard]] static std::filesystem::path programFile(const Platform::StandardFolders& environment, const std::filesystem::path& executable);

    static void handleEvents(std::chrono::milliseconds duration);
    static bool startDetached(const QString& program, const QStringList& arguments);
    static void quitApplication();
    [[nodiscard]] static std::filesystem::path ownExecutable();
    [[nodiscard]] static pid_t ownPid();
    [[nodiscard]] static uid_t ownUser();

private:
    void move(const std::filesystem::path& program, const AppMove::Place& place, const std::vector<std::filesystem::path>& folders);
    void quitCopy(const std::filesystem::path& target);

    Services m_services;
};
