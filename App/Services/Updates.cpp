/*
 * Runs quiet probes through an update controller and announces what they find. start() connects
 * the controller's signals and the triggers. A probe clears m_probed, the controller's found
 * signal fills it, and the end of the cycle leads to announce(), which records the version and
 * opens the controller's own check. m_probed is thus the one link between the signals, and the
 * stored build key keeps a version from being announced again.
 */
#include "App/Services/Updates.h"

#include "Platform/Defaults/Defaults.h"
#include "Platform/Session/Session.h"

#include <QTimer>

Updates::Updates(Platform::Defaults& defaults, Platform::Session& session, Build build, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_session(session), m_build(std::move(build))
{
}

Updates::Updates(Platform::Defaults& defaults, Platform::Session& session) : Updates(defaults, session, Build{})
{
}

Updates::~Updates() = default;

QString Updates::version() const
{
    return m_build.bundle.text(QLatin1String(Platform::Bundle::shortVersionKey)).value_or(QStringLiteral("development"));
}

void Updates::start()
{
    if (m_controller)
        return;
    const std::optional<QString> feed = m_build.bundle.text(QLatin1String(Platform::Bundle::updateFeedKey));
    // Leaving here or after the next test keeps m_controller null, so a later start() tries again.
    if (!feed || !m_build.makeUpdater)
        return;
    m_controller = m_build.makeUpdater(QUrl(*feed));
    if (!m_controller)
        return;
    Platform::Updater& updater = *m_controller;
    connect(&updater, &Platform::Updater::didFindValidUpdate, this, [this](const QString& version) { m_probed = version; });
    connect(&updater, &Platform::Updater::didFinishUpdateCycle, this,
            [this](Platform::Updater::Check check, const QString&) { cycleFinished(check); });
    connect(&updater, &Platform::Updater::willShowUpdate, this, [this](bool userInitiated) {
        // Put off to the next turn of the event loop, so the application comes forward after the
        // signal's handler has returned.
        if (!userInitiated)
            QTimer::singleShot(0, this, [this] { activate(); });
    });
    // Read once by hand, because a connection hears only what is emitted after it is made.
    setCanCheck(updater.canCheckForUpdates());
    connect(&updater, &Platform::Updater::canCheckForUpdatesChanged, this, &Updates::setCanCheck);

    // Each trigger is tied to this object, so none fires once it is gone.
    QTimer::singleShot(m_build.timing.firstProbe, this, [this] { probe(); });
    m_watch = new QTimer(this);
    m_watch->setInterval(m_build.timing.watch);
    connect(m_watch, &QTimer::timeout, this, [this] { probe(); });
    m_watch->start();
    m_wakeObserver = connect(&m_session, &Platform::Session::systemWoke, this, [this] { probe(); });
}

void Updates::setCanCheck(bool canCheck)
{
    if (m_canCheck == canCheck)
        return;
    m_canCheck = canCheck;
    Q_EMIT canCheckChanged(m_canCheck);
}

void Updates::probe()
{
    // A skipped probe leaves m_probed alone, so a version still waiting in announce() survives it.
    // A probe that goes ahead clears it, so a cycle that finds nothing cannot announce an older
    // find.
    if (!m_controller || !m_controller->automaticallyChecksForUpdates() || m_controller->sessionInProgress())
        return;
    m_probed.reset();
    m_controller->checkForUpdateInformation();
}

void Updates::cycleFinished(Platform::Updater::Check check)
{
    // Only a quiet probe leads to an announcement: a user's check already showed its window.
    if (check == Platform::Updater::Check::updateInformation)
        QTimer::singleShot(0, this, [this] { announce(0); });
}

void Updates::announce(int attempt)
{
    if (!m_probed || m_defaults.string(announcedBuildKey) == m_probed)
        return;
    // Attempts count from 0 to lastAttempt: with 10 and a retry of one second that is eleven tries
    // over about ten seconds. Giving up stores nothing, so a later probe can still lead to an
    // announcement.
    if (m_controller && m_controller->sessionInProgress()) {
        if (attempt < lastAttempt)
            QTimer::singleShot(m_build.timing.retry, this, [this, attempt] { announce(attempt + 1); });
        return;
    }
    const QString version = *m_probed;
    m_probed.reset();
    // Stored before the check starts, so a later probe that finds the same version ends at the
    // first test above.
    m_defaults.setString(announcedBuildKey, version);
    activate();
    if (m_controller)
        m_controller->checkForUpdates();
}

void Updates::activate()
{
    if (m_build.activate)
        m_build.activate();
}
