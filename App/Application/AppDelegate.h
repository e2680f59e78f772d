#pragma once

// Owns the application's long-lived objects and wires them together when launching finishes:
// the pet model and the updater from the start, the pet panel once launched, and the cloud
// coordinator from its first use (a window asking for the account may come first).

#include "App/Application/LaunchMode.h"
#include "App/Application/Reopen.h"
#include "App/Drawing/PetView.h"
#include "App/Pet/PetModel.h"
#include "App/Services/Updates.h"
#include "App/Settings/SettingsView.h"
#include "Kit/Cloud/CloudConfig.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class Cloud;
class CloudBackend;
class CloudWindows;
class NotchWindow;
class PettingGuideWindow;
class RoundedFont;
class SettingsWindow;
class SignInWindow;
class Theme;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr int openSettingsDelayMs = 500;

    // What the delegate's objects run on; every one outlives the delegate.
    struct Services {
        PetModel::Services model;
        Theme& theme;
        const RoundedFont& font;
        Sprites& sprites;
        HandFrames& hands;
        PetBody& bodies;
        // The server, when one is configured, and how to reach it; none leaves the account
        // saying that no server is configured.
        std::optional<CloudConfig> cloudConfig = std::nullopt;
        std::function<std::unique_ptr<CloudBackend>(const CloudConfig&)> hostedBackend = {};
        // Names the friends' picture cache folder.
        QString bundleIdentifier = {};
        // What self-update works from; by default no feed, so it stays inert.
        Updates::Build updates = {};
        // The offer to move into the applications folder; true when the application is quitting
        // for the move. None never offers.
        std::function<bool()> offerMove = {};
        // The rooms of the settings window's tabs; none leaves every tab empty.
        SettingsView::RoomMaker settingsRooms = {};
    };

    explicit AppDelegate(Services services, QObject* parent = nullptr);
    ~AppDelegate() override;

    [[nodiscard]] PetModel& model() const { return *m_model; }
    [[nodiscard]] Updates& updates() const { return *m_updates; }
    // Made on first use and kept.
    [[nodiscard]] Cloud& cloud();
    // Nothing until launching has finished.
    [[nodiscard]] NotchWindow* window() const { return m_window.get(); }
    [[nodiscard]] SettingsWindow& settings() const { return *m_settings; }
    [[nodiscard]] SignInWindow& signIn() const { return *m_signIn; }
    [[nodiscard]] PettingGuideWindow& guide() const { return *m_guide; }

    void applicationDidFinishLaunching(const LaunchMode& mode);
    // Opening the running application again (a second launch); tells what it did.
    Reopen applicationShouldHandleReopen();
    // Stops the pet, which saves its mood.
    void applicationWillTerminate();

    // What a view of the pet draws from and with.
    [[nodiscard]] PetView::Services viewServices() const;

private:

    Services m_services;
    std::unique_ptr<PetModel> m_model;
    std::unique_ptr<Updates> m_updates;
    std::unique_ptr<SettingsWindow> m_settings;
    std::unique_ptr<SignInWindow> m_signIn;
    std::unique_ptr<PettingGuideWindow> m_guide;
    std::unique_ptr<CloudWindows> m_cloudWindows;
    std::unique_ptr<Cloud> m_cloud;
    std::unique_ptr<NotchWindow> m_window;
};
