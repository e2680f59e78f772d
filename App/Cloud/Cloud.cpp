/*
 * Turns each account state into what the pet, the windows and the syncing objects do. The
 * constructor joins model, sync and reporter by callbacks and signals; start() waits for the
 * backend's kept session, and resume() then restores the account and begins both the following of
 * states and the heartbeat. A state passes through watch(), which drops repeats, to follow(),
 * which sets everything running for the user or shuts it down and asks for a sign-in. The
 * heartbeat's retry() does its work in a coroutine.
 */
#include "App/Cloud/Cloud.h"

#include "App/Cloud/CloudHost.h"
#include "App/Pet/PetModel.h"
#include "Kit/Clock.h"
#include "Kit/Cloud/CloudError.h"
#include "Kit/Cloud/Friends.h"
#include "Kit/Cloud/PetSync.h"
#include "Kit/Cloud/UnconfiguredBackend.h"
#include "Kit/Cloud/XPReporter.h"
#include "Kit/MainThread.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/Preferences.h"

#include <QPointer>
#include <QTimer>

namespace {

// A configuration without a hosted factory falls back too. The constructor tests the same two
// conditions before setting the account's error, so both places must change together.
std::unique_ptr<CloudBackend> backendFor(const std::optional<CloudConfig>& config, const Cloud::Services& services)
{
    if (config && services.hosted)
        return services.hosted(*config);
    return std::make_unique<UnconfiguredBackend>();
}

}   // namespace

// backendFor reads m_services, not the moved-from parameter; this relies on m_services being
// declared, and so initialised, before m_backend.
Cloud::Cloud(PetModel& model, const std::optional<CloudConfig>& config, Services services, CloudHost& host, QObject* parent)
    : QObject(parent), m_model(model), m_services(std::move(services)), m_host(host), m_backend(backendFor(config, m_services))
{
    Platform::Defaults& defaults = m_services.defaults;
    const QPointer<PetModel> weakModel(&m_model);

    m_sync = std::make_unique<PetSync>(*m_backend, m_model.store(), defaults, m_services.clock);
    m_sync->onPetsChanged = [weakModel] {
        if (weakModel)
            weakModel->loadSprite();
    };

    const QPointer<PetSync> weakSync(m_sync.get());
    m_xp = std::make_unique<XPReporter>(*m_backend, [weakSync, weakModel, &defaults]() -> std::vector<Uuid> {
        if (!weakSync)
            return {};
        // Looked up on every call, so a newly chosen pet counts at once; a chosen pet the store
        // does not return leaves this empty.
        std::optional<Uuid> active;
        if (weakModel)
            if (const std::optional<Pet> pet = weakModel->store().pet(Preferences::activePet(defaults)))
                active = pet->id;
        return weakSync->reportableIDs(active);
    });
    // Nothing counts before the first signed-in state.
    m_xp->setIsEnabled(false);
    m_xp->onReport = [weakSync](const std::vector<PettingResult>& results) {
        if (weakSync)
            weakSync->apply(results);
    };
    m_xp->onGain = [weakModel, &clock = m_services.clock](std::int64_t points) {
        if (!weakModel)
            return;
        XPBursts bursts = weakModel->xpBursts();
        bursts.add(static_cast<int>(points), clock.now().seconds);
        weakModel->setXPBursts(std::move(bursts));
        weakModel->updateDrawing();
    };
    // The connections end with either side, so the model never reaches a sync or reporter gone.
    connect(&m_model, &PetModel::ticked, m_xp.get(), &XPReporter::tick);
    connect(&m_model, &PetModel::petAdded, m_sync.get(), &PetSync::added);
    connect(&m_model, &PetModel::petDeleted, m_sync.get(), &PetSync::deleted);
    connect(&m_model, &PetModel::petChosen, m_sync.get(), &PetSync::activeChanged);

    m_account = std::make_unique<Account>(*m_backend, defaults);
    m_friends = std::make_unique<Friends>(*m_backend, m_services.pictureCache, m_services.clock);
    if (!config || !m_services.hosted)
        m_account->setError(CloudError(CloudError::Case::notConfigured).message());

    // The sync shows the estimate beside the server's XP; a switched-off reporter's 0 included.
    connect(m_xp.get(), &XPReporter::liveXPChanged, m_sync.get(), [xp = m_xp.get(), sync = m_sync.get()] { sync->setLiveXP(xp->liveXP()); });
    // The connection above carries later changes only, so the present value is handed over once
    // directly.
    m_sync->setLiveXP(m_xp->liveXP());
}

Cloud::~Cloud() = default;

void Cloud::start()
{
    if (m_started)
        return;
    // Set before the wait, so a second call made while the session is still loading returns early
    // as well.
    m_started = true;
    // Nothing is shown before the kept session has been read: a restored session opens no sign-in window.
    m_backend->whenSessionLoaded([self = QPointer(this)] {
        if (self)
            self->resume();
    });
}

void Cloud::resume()
{
    // Whatever restore() publishes before it returns is not heard, as the connection comes after
    // it; the direct watch() below passes on the state it ended in.
    m_account->restore();
    connect(m_account.get(), &Account::stateChanged, this, [this] { watch(m_account->state()); });
    watch(m_account->state());
    m_heartbeat = new QTimer(this);
    m_heartbeat->setInterval(heartbeatInterval);
    connect(m_heartbeat, &QTimer::timeout, this, [this] { retry(); });
    m_heartbeat->start();
}

// m_passedOn starts empty, so the first state goes through. If A, A, B are published, follow() is
// posted twice: for A and for B.
void Cloud::watch(const Account::State& state)
{
    // The account announces every assignment; only a change is followed, a turn later, so that
    // the account's other fields (the session above all) have settled by then.
    if (m_passedOn == state)
        return;
    m_passedOn = state;
    // The state is copied into the posted call, while follow() reads the session as it stands when
    // it runs.
    MainThread::post(this, [this, state] { follow(state); });
}

std::optional<Uuid> Cloud::visibleActivePet() const
{
    if (const std::optional<Pet> pet = m_model.store().pet(Preferences::activePet(m_services.defaults)))
        return pet->id;
    return std::nullopt;
}

void Cloud::follow(const Account::State& state)
{
    // Signed in alone is not enough: if the session is empty by this turn, the shutdown path below
    // runs instead.
    const std::optional<CloudSession>& session = m_account->session();
    if (state.kind == Account::State::Kind::signedIn && session) {
        const Uuid user = session->userID;
        m_host.closeSignIn();
        m_model.store().setOwner(user);
        m_model.loadSprite();
        m_model.start();
        m_host.showPet();
        m_xp->setIsEnabled(true);
        m_friends->start(user);
        // Asked after setOwner(), so that the pet is looked up in the store as it stands for this
        // user.
        m_sync->activeChanged(visibleActivePet());
        TaskHandle::start(m_sync.get(), [sync = m_sync.get(), user] { return sync->start(user); });
        TaskHandle::start(m_friends.get(), [friends = m_friends.get()] { return friends->refresh(); });
        // The flag is set by the path below, so a session restored straight to signed in shows no
        // guide, while a sign-in that followed another state does.
        if (m_signingIn)
            m_host.showGuideOnce();
        m_signingIn = false;
        return;
    }
    // Two different states that are both not signed in run this path twice in a row, so each step
    // must bear being repeated.
    m_signingIn = true;
    m_host.closeGuide();
    m_host.hidePet();
    m_model.stop();
    m_xp->setIsEnabled(false);
    m_sync->stop();
    m_friends->stop();
    m_model.store().setOwner(std::nullopt);
    m_host.closeSettings();
    m_host.showSignIn(*m_account);
}

std::optional<TaskHandle> Cloud::retry()
{
    if (!m_account->session())
        return std::nullopt;
    return TaskHandle::start(this, [this] { return retrying(); });
}

QCoro::Task<> Cloud::retrying()
{
    // The coordinator can be destroyed during a wait, so no member may be touched after one until
    // self has been tested.
    QPointer self(this);
    if (m_account->needsProfile()) {
        QCoro::Task<> loading = m_account->refreshProfile();
        co_await std::move(loading);
        if (!self)
            co_return;
    }
    // Read only now, because the profile refresh may have changed the state.
    if (m_account->state().kind != Account::State::Kind::signedIn)
        co_return;
    QCoro::Task<> retrying = m_sync->retry();
    co_await std::move(retrying);
    if (!self)
        co_return;
    QCoro::Task<> polling = m_friends->poll();
    co_await std::move(polling);
}
