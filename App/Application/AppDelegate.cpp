/*
 * Sets up the application in two stages. The constructor makes the objects that need no panel and
 * hands the settings and guide windows callbacks that build their contents, while
 * applicationDidFinishLaunching makes the panel and then starts the cloud coordinator and the
 * updates. Both the panel and the window contents draw from the one PetModel, reached through
 * viewServices().
 */
#include "App/Application/AppDelegate.h"

#include "App/Cloud/Cloud.h"
#include "App/Cloud/CloudWindows.h"
#include "App/Guide/PettingGuide.h"
#include "App/Guide/PettingGuideWindow.h"
#include "App/Panel/NotchWindow.h"
#include "App/SignIn/SignInWindow.h"
#include "App/Windows/RoomWindow.h"
#include "App/Windows/SettingsWindow.h"
#include "Kit/Cloud/CloudBackend.h"
#include "Kit/Cloud/FriendPictureCache.h"
#include "Kit/Hand/HandStore.h"
#include "Kit/Pet/PetStore.h"

#include <QTimer>

AppDelegate::AppDelegate(Services services, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_model(std::make_unique<PetModel>(services.model)),
      m_updates(std::make_unique<Updates>(services.model.defaults, services.model.session, services.updates)),
      m_settings(std::make_unique<SettingsWindow>()),
      m_signIn(std::make_unique<SignInWindow>(services.theme, services.font))
{
    // Running this factory calls cloud(), so it makes the coordinator if nothing has asked for it
    // yet.
    m_settings->setFactory([this] {
        Cloud& cloud = this->cloud();
        return new RoomWindow(QStringLiteral("Tessiv Settings"), SettingsView::size,
                              new SettingsView({m_services.theme, m_services.font, viewServices(), cloud.sync(), cloud.friends(),
                                                m_services.settingsRooms}));
    });
    m_guide = std::make_unique<PettingGuideWindow>(m_services.model.defaults, [this](std::function<void()> done) {
        return new PettingGuide(m_services.theme, m_services.font, viewServices(), std::move(done));
    });
    // Comes after m_guide because the guide is dereferenced here. The panel is passed as a lookup
    // since m_window is still null; a pointer taken now would stay null after launching.
    m_cloudWindows = std::make_unique<CloudWindows>(*m_signIn, *m_guide, *m_settings, [this] { return m_window.get(); });
}

// The panel and the windows observe the model, so they go before it.
AppDelegate::~AppDelegate()
{
    // What is not reset here goes in reverse order of declaration. Of the owning pointers m_model
    // is declared first, so it is destroyed last.
    m_guide.reset();
    m_window.reset();
    m_signIn.reset();   // its view observes the account
    m_cloud.reset();
}

PetView::Services AppDelegate::viewServices() const
{
    return {*m_model, m_services.model.defaults, m_services.model.clock, m_services.sprites, m_services.hands, m_services.bodies};
}

Cloud& AppDelegate::cloud()
{
    if (!m_cloud)
        m_cloud = std::make_unique<Cloud>(
            *m_model, m_services.cloudConfig,
            Cloud::Services{m_services.model.defaults, m_services.model.clock,
                            FriendPictureCache::standard(m_services.model.folders, m_services.bundleIdentifier),
                            m_services.hostedBackend},
            *m_cloudWindows);
    return *m_cloud;
}

// When offerMove returns true nothing is started: m_window stays null, and a later reopen request
// therefore answers Reopen::nothing.
void AppDelegate::applicationDidFinishLaunching(const LaunchMode& mode)
{
    // The tray's paw is the application's only presence besides its windows: Qt shows no dock icon
    // for a program without a main window, so there is no activation policy to set.
    if (m_services.offerMove && m_services.offerMove())
        return;
    m_window = std::make_unique<NotchWindow>(viewServices());
    cloud().start();
    m_updates->start();
    if (mode.openSettings)
        QTimer::singleShot(openSettingsDelayMs, this, [this] { m_settings->showFromMenu(); });
}

Reopen AppDelegate::applicationShouldHandleReopen()
{
    // reopenAction ignores the state when there is no panel, so signedOut merely fills the
    // argument. Asking cloud() instead would make the coordinator before launching has finished.
    const Reopen action = reopenAction(m_window != nullptr, m_window ? cloud().account().state() : Account::State::signedOut());
    switch (action) {
    case Reopen::openSettings:
        m_settings->showFromMenu();
        break;
    case Reopen::showSignIn:
        m_signIn->show(cloud().account());
        break;
    case Reopen::nothing:
        break;
    }
    return action;
}

void AppDelegate::applicationWillTerminate()
{
    m_model->stop();
}
