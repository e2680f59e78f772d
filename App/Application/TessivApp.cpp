#include "App/Application/TessivApp.h"

#include "App/Capture/HandCamera.h"
#include "App/Cloud/Cloud.h"
#include "App/Menu/MenuPanel.h"
#include "App/Menu/MenuView.h"
#include "App/Menu/TrayItem.h"
#include "App/Pet/PetModel.h"
#include "App/Services/MoveToApplications.h"
#include "App/Settings/SettingsRooms.h"
#include "App/SignIn/SignInWindow.h"
#include "App/Windows/SettingsWindow.h"
#include "App/Windows/UpdateWindow.h"
#include "Kit/Cloud/SupabaseBackend.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/Preferences.h"
#include "Platform/Bundle/Bundle.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/SingleInstance/SingleInstance.h"
#include "Platform/StandardFolders/StandardFolders.h"
#include "Platform/Updater/FeedUpdater.h"

#include <QApplication>
#include <QDesktopServices>
#include <QTimer>

#include <malloc.h>

TessivApp::TessivApp(LaunchMode mode, Platform::Defaults& defaults, const Platform::StandardFolders& folders, QObject* parent)
    : QObject(parent),
      m_mode(std::move(mode)),
      m_defaults(defaults),
      m_folders(folders),
      m_trash(folders.applicationSupport()),
      m_keychain(QString::fromLatin1(SupabaseBackend::keychainService)),
      m_font(RoundedFont::choose()),
      m_sprites(m_font),
      m_capture(HandCaptureWindow::Services{
          m_theme, m_font, m_cameraAccess, m_clock, [] { return std::make_unique<HandCamera>(); },
          [this](const QImage& photo, const std::optional<HandGuide::Pose>& hint) { return HandPainter::paint(photo, hint, m_vision); },
          [this] { m_shutter.play(); }})
{
    Preferences::registerDefaults(m_defaults);
    m_theme.follow(m_scheme);
    const Platform::Bundle& bundle = m_bundle;
    const QString version = bundle.text(QLatin1String(Platform::Bundle::shortVersionKey)).value_or(QString());
    Updates::MakeUpdater makeUpdater = [this, version](const QUrl& feed) {
        return std::make_unique<Platform::FeedUpdater>(feed, version, [this, version](const Platform::FeedUpdater::Outcome& outcome) {
            showUpdateOutcome(m_dialogs, outcome, version, [](const QUrl& page) { QDesktopServices::openUrl(page); });
        });
    };
    m_delegate = std::make_unique<AppDelegate>(AppDelegate::Services{
        PetModel::Services{m_defaults, m_clock, folders, m_session, m_engines, m_pointer, m_dialogs, m_pictures, m_capture, m_loginItem},
        m_theme, m_font, m_sprites, m_hands, m_bodies, CloudConfig::current(QProcessEnvironment::systemEnvironment(), bundle.info()),
        [this](const CloudConfig& config) { return std::make_unique<SupabaseBackend>(config, m_sessions); },
        bundle.text(QLatin1String(Platform::Bundle::identifierKey)).value_or(QString()),
        // A tray application has no window to bring forward: the update window raises itself.
        Updates::Build{bundle, std::move(makeUpdater)},
        [this] {
            return MoveToApplications({m_defaults, m_dialogs, m_bundle, m_folders, m_processes,
                                       [this](const std::filesystem::path& item) { m_trash.moveToTrash(item); }, m_clock})
                .offerIfNeeded();
        },
        [this](SettingsTab tab) { return settingsRoom(tab); }});
    m_tray = std::make_unique<TrayItem>(m_theme, [this](QRect icon) { menu().popUp(icon); });
    releaseVisionAfterImports();
}

// An import's photo is decoded here and its vision work runs in the picture worker. What the photo
// took stays with the allocator until it is asked to give it back, and the models a camera shot
// loaded would stay too. A turn later, so the finished import's own hand-over has let go of its
// pictures first.
void TessivApp::releaseVisionAfterImports()
{
    const PetModel& model = m_delegate->model();
    const auto idle = [&model] { return !model.importing() && !model.importingHand(); };
    for (auto signal : {&PetModel::importingChanged, &PetModel::importingHandChanged})
        connect(&model, signal, this, [this, idle] {
            if (idle())
                QTimer::singleShot(0, this, [this, idle] {
                    if (idle()) {
                        m_vision.release();
                        malloc_trim(0);
                    }
                });
        });
}

MenuPanel& TessivApp::menu()
{
    if (!m_menu) {
        Cloud& cloud = m_delegate->cloud();
        auto* view = new MenuView(
            MenuView::Services{m_theme, m_font, m_delegate->viewServices(), cloud.account(), cloud.sync(), cloud.xp(), m_delegate->updates()},
            MenuView::Actions{[this] { m_delegate->settings().showFromMenu(); },
                              [this] { m_delegate->signIn().show(m_delegate->cloud().account()); },
                              [this] {
                                  if (Platform::Updater* updater = m_delegate->updates().controller())
                                      updater->checkForUpdates();
                              },
                              [] { QCoreApplication::quit(); }});
        m_menu = std::make_unique<MenuPanel>(m_theme, view);
    }
    return *m_menu;
}

QWidget* TessivApp::settingsRoom(SettingsTab tab)
{
    Cloud& cloud = m_delegate->cloud();
    return SettingsRooms{m_theme, m_font, m_delegate->model(), cloud.sync(), cloud.account(), cloud.friends(),
                         m_delegate->updates(), m_defaults, m_defaultPet, m_friendPet, m_report, m_clock}
        .make(tab);
}

// The panel and the menu observe the model, which the delegate owns: they go first.
TessivApp::~TessivApp()
{
    m_tray.reset();
    m_menu.reset();
    m_delegate.reset();
}

int TessivApp::run(Platform::SingleInstance& instance)
{
    connect(&instance, &Platform::SingleInstance::reopenRequested, this, [this] { m_delegate->applicationShouldHandleReopen(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_delegate->applicationWillTerminate(); });
    QTimer::singleShot(0, this, [this] { m_delegate->applicationDidFinishLaunching(m_mode); });
    // What starting up allocated and let go of (fonts, pictures, the session's first replies)
    // stays with the allocator, which hands it back to the system only when asked.
    QTimer::singleShot(settledAfter, this, [] { malloc_trim(0); });
    return QApplication::exec();
}
