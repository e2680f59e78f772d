#pragma once

// The application object: the desktop services the pet runs on, the application delegate, the
// tray's paw with its menu panel, and the settings window behind them. It answers a second launch
// by reopening and quits through its event loop on the session's signals.

#include "App/Application/AppDelegate.h"
#include "App/Application/LaunchMode.h"
#include "App/Capture/HandCaptureWindow.h"
#include "App/Drawing/HandFrames.h"
#include "App/Drawing/PetBody.h"
#include "App/Drawing/Sprites.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Pet/LazyVision.h"
#include "App/Pet/IsolatedPictureWork.h"
#include "App/Pet/PointerSource.h"
#include "App/Services/CurrentReport.h"
#include "App/Services/SystemValues.h"
#include "App/Settings/DefaultPetImage.h"
#include "App/Settings/SettingsTab.h"
#include "App/Sound/QtPurrEngines.h"
#include "App/Sound/ShutterSound.h"
#include "App/Windows/Dialogs.h"
#include "Kit/Clock.h"
#include "Platform/Bundle/Bundle.h"
#include "Platform/Camera/CameraAccess.h"
#include "Platform/ColorScheme/ColorScheme.h"
#include "Platform/HostedClient/KeychainSessionStore.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/LoginItem/LoginItem.h"
#include "Platform/Processes/Processes.h"
#include "Platform/QuitSignals/QuitSignals.h"
#include "Platform/Session/Session.h"
#include "Platform/Trash/Trash.h"

#include <QObject>
#include <QWidget>

#include <chrono>
#include <memory>

class MenuPanel;
class TrayItem;
namespace Platform {
class Defaults;
class SingleInstance;
class StandardFolders;
}   // namespace Platform

class TessivApp : public QObject {
    Q_OBJECT
public:
    // After start-up, the memory it let go of is given back to the system.
    static constexpr std::chrono::milliseconds settledAfter{10000};

    // Registers the preference defaults, then makes the delegate. The defaults and the folders
    // outlive the application object: the program entry migrates the former data through them first.
    // The server comes from the bundle information, overridden by TESSIV_SUPABASE_URL and _KEY.
    TessivApp(LaunchMode mode, Platform::Defaults& defaults, const Platform::StandardFolders& folders, QObject* parent = nullptr);
    ~TessivApp() override;

    [[nodiscard]] AppDelegate& delegate() const { return *m_delegate; }
    [[nodiscard]] TrayItem& tray() const { return *m_tray; }
    [[nodiscard]] HandCaptureWindow& capture() { return m_capture; }
    // The tray's panel, made on first use over the account, which makes the cloud coordinator.
    [[nodiscard]] MenuPanel& menu();

    // Finishes launching on the event loop's first turn and runs it until the application quits;
    // a reopen request of the instance reopens. The exit status of the loop.
    int run(Platform::SingleInstance& instance);

private:
    // The settings window's room for a tab, new each time.
    QWidget* settingsRoom(SettingsTab tab);
    void releaseVisionAfterImports();

    LaunchMode m_mode;
    Platform::Defaults& m_defaults;
    const Platform::StandardFolders& m_folders;
    const Platform::Bundle m_bundle;
    SystemClock m_clock;
    Platform::Session m_session;
    QtPurrEngines m_engines;
    DesktopPointer m_pointer;
    LazyVision m_vision;   // the camera's, loaded with its first shot
    IsolatedPictureWork m_pictures;
    Platform::LoginItem m_loginItem;
    Platform::Processes m_processes;
    Platform::Trash m_trash;
    // Where the hosted backend keeps the session between runs.
    Platform::Keychain m_keychain;
    Platform::KeychainSessionStore m_sessions{m_keychain};
    Platform::ColorScheme m_scheme;
    Theme m_theme;
    RoundedFont m_font;
    QtDialogs m_dialogs{m_theme, m_font};
    Sprites m_sprites;
    HandFrames m_hands;
    PetBody m_bodies;
    DefaultPetImage m_defaultPet;   // the Pet tab's picture of the built-in pet, drawn once
    DefaultPetImage m_friendPet{DefaultPetImage::friendPixels};   // friends' built-in pets, drawn once
    SystemValues m_system;
    ReportSources m_report{m_defaults, m_bundle, m_system};
    Platform::CameraAccess m_cameraAccess;
    ShutterSound m_shutter;
    HandCaptureWindow m_capture;   // ends an open capture before what it runs on goes
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MenuPanel> m_menu;
    std::unique_ptr<TrayItem> m_tray;
    Platform::QuitSignals m_quitSignals;
};
