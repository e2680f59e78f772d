#include "App/Pet/PetModel.h"

#include "App/Capture/HandCapture.h"
#include "App/Pet/InBackground.h"
#include "App/Pet/PhotoImport.h"
#include "App/Pet/PictureWork.h"
#include "App/Pet/PointerSource.h"
#include "App/Services/SensorTestRun.h"
#include "App/Services/SystemValues.h"
#include "App/Sound/Purr.h"
#include "App/Windows/Dialogs.h"
#include "Kit/Clock.h"
#include "Kit/Hand/HandCutout.h"
#include "Kit/Hand/HandStore.h"
#include "Kit/Observable.h"
#include "Kit/Pet/DefaultPet.h"
#include "Kit/Pet/LibraryError.h"
#include "Kit/Pet/PetCutout.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/Preferences.h"
#include "Kit/Sensor/LightSensor.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/Failures/Failures.h"
#include "Platform/LoginItem/LoginItem.h"

#include <QDir>
#include <QLineF>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

// What a background painting of petting frames shares with the main thread: a newer loadHand()
// marks it cancelled, and its frames are then dropped.
struct PetModel::Painting {
    std::atomic<bool> cancelled{false};
};

namespace {

QString labelOf(const Mood& mood)
{
    const std::string_view label = mood.label();
    return QString::fromUtf8(label.data(), qsizetype(label.size()));
}

// The mood a later start would restore from this one at now.
Mood restored(Mood mood, Date now)
{
    mood.endPetting();
    mood.advance(now, false);
    return mood;
}

// Whether saving `mood` now would store anything that the last save would not restore as well:
// happiness only drains between spells, so a mood that merely drained restores the same.
bool restoresAlike(const Mood& saved, const Mood& mood, Date now)
{
    const Mood a = restored(saved, now);
    const Mood b = restored(mood, now);
    return std::abs(a.happiness - b.happiness) < 1e-9 && a.lastPetted == b.lastPetted;
}

QString fileName(const std::filesystem::path& file)
{
    return QString::fromStdU16String(file.filename().u16string());
}

QString unreadable(const std::filesystem::path& file)
{
    return QStringLiteral("Couldn't read ") + fileName(file) + QStringLiteral(" as an image.");
}

// The file system's own reason rather than its whole message, which repeats the paths.
QString description(const std::exception& e)
{
    if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e))
        return QString::fromStdString(fs->code().message());
    return QString::fromUtf8(e.what());
}

}   // namespace

PetSprite PetModel::spriteOf(QImage image, bool isCutout, QString name, Species species)
{
    std::vector<double> edge = isCutout
        ? PetCutout::topEdge(image, topEdgeColumns, topEdgeThreshold)
        : std::vector<double>{0};
    return {std::move(image), isCutout, std::move(name), species, std::move(edge)};
}

PetSprite PetModel::builtInSprite()
{
    return spriteOf(DefaultPet::image(spritePixels).value_or(QImage()), true,
                    QString::fromUtf8(DefaultPet::name.data(), qsizetype(DefaultPet::name.size())), DefaultPet::species);
}

PetModel::PetModel(Services services, std::unique_ptr<PetStore> store, std::unique_ptr<HandStore> hands, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_purr(std::make_unique<Purr>(services.purrEngines)),
      m_petImport(new PhotoImport(maxPhotoPixels, this)),
      m_handImport(new PhotoImport(maxPhotoPixels, this)),
      m_launchesAtLogin(services.loginItem.isEnabled()),
      m_activitySince(services.clock.now().seconds),
      m_mood(0, services.clock.now()),
      m_awakeSince(services.clock.now()),
      m_lastSave(services.clock.now())
{
    m_store = store ? std::move(store)
                    : std::make_unique<PetStore>(PetStore::defaultDirectory(services.folders), services.clock);
    m_hands = hands ? std::move(hands)
                    : std::make_unique<HandStore>(HandStore::defaultDirectory(services.folders), services.clock);
    m_sensor = std::make_unique<LightSensor>(SensorEngine::Config::defaults());
    m_presence = std::make_unique<Presence>(services.session, services.lidRecheck);
    m_mood = Preferences::loadMood(services.defaults, services.clock.now());
    if (services.defaults.contains(Preferences::moodKey))
        m_savedMood = m_mood;
    m_happiness = m_mood.happiness;
    m_moodLabel = labelOf(m_mood);
    connect(m_petImport, &PhotoImport::isRunningChanged, this, &PetModel::importingChanged);
    connect(m_handImport, &PhotoImport::isRunningChanged, this, &PetModel::importingHandChanged);
    // loadSprite() publishes the built-in pet itself when no chosen pet can be shown.
    loadSprite();
    loadHand();
}

PetModel::~PetModel()
{
    if (m_handPainting)
        m_handPainting->cancelled = true;
    // The sensor releases a held cover as it stops, while this model is already being torn down.
    m_sensor->onCover = nullptr;
    m_sensor->onUncover = nullptr;
    m_presence->onWake = nullptr;
    m_presence->onLid = nullptr;
}

SensorTestRun& PetModel::sensorTest()
{
    if (!m_sensorTest) {
        const SystemValues system(m_services.systemRoot);
        m_sensorTest = std::make_unique<SensorTestRun>(
            *m_sensor, SensorTestRun::Services{m_services.clock, m_services.dialogs, system.modelOrUnknown(),
                                               system.system(), QDir::tempPath().toStdString()});
    }
    return *m_sensorTest;
}

bool PetModel::importing() const
{
    return m_petImport->isRunning();
}

bool PetModel::importingHand() const
{
    return m_handImport->isRunning();
}

double PetModel::gloom() const
{
    return Mood(std::clamp(m_happiness, 0.0, 1.0), Date{}).gloom();
}

// ---- start, stop and the tick

void PetModel::start()
{
    if (m_timer)
        return;
    // The timer exists from here on, so the model counts as started while the preferences are
    // applied; it fires only once everything is wired.
    m_timer = std::make_unique<QTimer>(this);
    m_timer->setObjectName(QStringLiteral("tick"));
    QPointer self(this);
    m_sensor->onCover = [self] {
        if (self) {
            self->m_handOn = true;
            self->retimeTick(self->m_services.clock.now());
        }
    };
    m_sensor->onUncover = [self] {
        if (self)
            self->m_handOn = false;
    };
    m_presence->onWake = [self] {
        if (self)
            self->m_sensor->recalibrate();
    };
    m_presence->onLid = [self] {
        if (self)
            self->applySensor();
    };
    // The tick may be a second away: the drawing pauses and resumes with the user at once.
    m_presence->onAway = [self] {
        if (self)
            self->updateDrawing();
    };
    m_presence->start();
    applyPreferences();
    // Queued like the desktop's own change notices, so a preference set inside an operation of the
    // model is applied after that operation.
    m_defaultsObserver = connect(
        &m_services.defaults, &Platform::Defaults::changed, this,
        [this] {
            try {
                applyPreferences();
            } catch (...) {
                Platform::Failures::noteHandled("applying the preferences");
            }
        },
        Qt::QueuedConnection);
    // Precise: a tick that skips ahead to a hop's lead must not come a few milliseconds early and
    // find nothing yet.
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(nextTick(m_services.clock.now()));
    connect(m_timer.get(), &QTimer::timeout, this, [this] {
        try {
            tick();
        } catch (...) {
            Platform::Failures::noteHandled("the pet's tick");
        }
    });
    m_timer->start();
}

void PetModel::stop()
{
    if (!m_timer)
        return;
    m_timer.reset();
    disconnect(m_defaultsObserver);
    m_defaultsObserver = {};
    m_sensor->stop();
    m_presence->stop();
    m_appliedSensor.reset();
    m_lastTick.reset();
    m_handOn = false;
    m_pointerPetting = false;
    m_purr->stop();
    m_mood.advance(m_services.clock.now(), false);
    Preferences::save(m_services.defaults, m_mood);
    m_savedMood = m_mood;
}

void PetModel::applySensor()
{
    // The away watcher's delayed lid check can still call in after a stop; a stopped pet keeps
    // its sensor off.
    if (!isStarted())
        return;
    const Platform::Defaults& defaults = m_services.defaults;
    // A covered sensor counts only while the pet is shown; otherwise its thread need not wake ten
    // times a second. A recording sensor test still reads, and the status stays for the settings.
    m_sensor->setPaused(!Preferences::showPet(defaults));
    const SensorWanted wanted = !Preferences::sensorEnabled(defaults) ? SensorWanted::off
        : m_presence->lidClosed()                                     ? SensorWanted::lidClosed
                                                                      : SensorWanted::on;
    if (m_appliedSensor == wanted)
        return;
    m_appliedSensor = wanted;
    switch (wanted) {
    case SensorWanted::on:
        m_sensor->start();
        return;
    case SensorWanted::off:
        m_sensor->stop();
        break;
    case SensorWanted::lidClosed:
        m_sensor->stopForClosedLid();
        break;
    }
    m_handOn = false;
}

void PetModel::applyPreferences()
{
    const HandChoice hand = Preferences::hand(m_services.defaults);
    if (!m_appliedHand || *m_appliedHand != hand)
        loadHand();
    applySensor();
    if (isStarted())
        retimeTick(m_services.clock.now());
}

void PetModel::setPurrPreviewUntil(Date until)
{
    m_purrPreviewUntil = until;
    if (isStarted())
        retimeTick(m_services.clock.now());
}

void PetModel::setPreviewShown(bool shown)
{
    m_previewsShown = std::max(0, m_previewsShown + (shown ? 1 : -1));
    if (isStarted())
        retimeTick(m_services.clock.now());
}

std::chrono::milliseconds PetModel::currentTickInterval() const
{
    return m_timer ? m_timer->intervalAsDuration() : std::chrono::milliseconds{0};
}

// How soon the tick has work. Every tenth of a second while it reads or moves something on: a
// hand on the sensor, the pointer, a spell and its afterglow, hearts, bursts, a sound preview.
// A resting pet on screen breathes, blinks and hops as a function of the time alone, so the tick
// comes only at the first of its tenth-of-a-second steps that publishes anything: a draw rate (a
// hop's lead), an activity, a visible step of the mood or a sleep mark falling due. Off screen
// nothing moves; once a second keeps the mood current for the menu.
std::chrono::milliseconds PetModel::nextTick(Date now) const
{
    const Platform::Defaults& defaults = m_services.defaults;
    if (m_handOn || m_pointerPetting || m_activity == Mood::Activity::petted || m_activity == Mood::Activity::glowing)
        return tickInterval;
    if (m_floaters.has(Floaters::Kind::heart, now.seconds) || m_xpBursts.showing(now.seconds))
        return tickInterval;
    if (m_purrPreviewUntil && now < *m_purrPreviewUntil)
        return tickInterval;
    const bool onScreen = (m_windowVisible && Preferences::showPet(defaults)) || m_previewsShown > 0;
    if (!onScreen)
        return quietTickInterval;
    if (Preferences::pointerPetting(defaults))
        return tickInterval;
    const int steps = static_cast<int>(quietTickInterval / tickInterval);
    Floaters floaters = m_floaters;   // as the ticks skipped would leave them
    double previous = now.seconds;
    for (int k = 1; k < steps; ++k) {
        const Date time = now + std::chrono::duration<double>(k * tickInterval).count();
        if (publishesAt(time, previous, floaters))
            return k * tickInterval;
        previous = time.seconds;
    }
    return quietTickInterval;
}

// Whether a tick at time, the one after a tick at previous, would publish something for a resting
// pet, as the tick itself decides it; floaters are moved on as that tick would move them.
bool PetModel::publishesAt(Date time, double previous, Floaters& floaters) const
{
    const bool still = Preferences::still(m_services.defaults);
    const Mood::Activity activity = m_mood.activity(time, sleepAfter, m_awakeSince);
    if (activity != m_activity || DrawRate::of(activity, time.seconds, gloom(), still, false) != m_drawRate)
        return true;
    const std::int64_t spawned = floaters.count;
    floaters.advance(previous, time.seconds, Floaters::emitted(activity, still));
    if (floaters.count != spawned)
        return true;
    Mood mood = m_mood;
    mood.advance(time, false);
    return std::abs(mood.happiness - m_happiness) >= republishStep || labelOf(mood) != m_moodLabel;
}

void PetModel::retimeTick(Date now)
{
    const std::chrono::milliseconds wanted = nextTick(now);
    const std::chrono::milliseconds current = m_timer->intervalAsDuration();
    if (current == wanted)
        return;
    // Coming out of a slower pace the tick runs at once, so a hand on the sensor counts from now;
    // a tick that itself finds work a tenth ahead only shortens its wait.
    const bool hurry = wanted == tickInterval && current > tickInterval && !m_ticking;
    m_timer->setInterval(wanted);
    if (hurry)
        QTimer::singleShot(0, this, [this] {
            if (isStarted())
                tick();
        });
}

void PetModel::tick()
{
    const Date now = m_services.clock.now();
    const Platform::Defaults& defaults = m_services.defaults;
    m_ticking = true;
    const auto done = qScopeGuard([this] { m_ticking = false; });
    trackPointer(now);

    const bool showPet = Preferences::showPet(defaults);
    const bool sensorPetting = m_handOn && showPet;
    m_mood.advance(now, sensorPetting || m_pointerPetting);

    const bool counts = (sensorPetting || (m_pointerPetting && !m_strokeCheck.isRobotic)) && !m_presence->isAway();
    Q_EMIT ticked(counts, now);

    if (Observable::publish(this, m_activity, m_mood.activity(now, sleepAfter, m_awakeSince), &PetModel::activityChanged))
        m_activitySince = now.seconds;
    publishMood();
    // Here rather than in the drawing, so that every view of the pet shows the same hearts and
    // a repaint changes nothing.
    m_floaters.advance(m_lastTick, now.seconds, Floaters::emitted(m_activity, Preferences::still(defaults)));
    m_lastTick = now.seconds;
    updateDrawing();

    const bool previewing = m_purrPreviewUntil && now < *m_purrPreviewUntil;
    if (previewing || (Preferences::purr(defaults) && m_activity == Mood::Activity::petted && showPet))
        m_purr->start(Preferences::purrVolume(defaults),
                      QString::fromStdString(Preferences::pettingSound(defaults, m_sprite.species)));
    else
        m_purr->stop();

    // A mood that only drained since the last save would restore the same: nothing to write.
    if (now - m_lastSave > saveInterval && (!m_savedMood || !restoresAlike(*m_savedMood, m_mood, now))) {
        Preferences::save(m_services.defaults, m_mood);
        m_savedMood = m_mood;
        m_lastSave = now;
    }
    retimeTick(now);
}

void PetModel::publishMood()
{
    const QString text = labelOf(m_mood);
    // Within one mood word only a visible step republishes, so views are not rebuilt ten times a
    // second while the mood drains.
    if (std::abs(m_mood.happiness - m_happiness) < republishStep && text == m_moodLabel)
        return;
    Observable::publish(this, m_happiness, m_mood.happiness, &PetModel::happinessChanged);
    Observable::publish(this, m_moodLabel, text, &PetModel::moodLabelChanged);
}

void PetModel::trackPointer(Date now)
{
    const Platform::Defaults& defaults = m_services.defaults;
    // Asking where the pointer is costs a round trip to the display server; without pointer
    // petting the answer changes nothing.
    if (!Preferences::pointerPetting(defaults) || !Preferences::showPet(defaults)) {
        m_pointerPetting = false;
        m_strokeCheck.leave();
        m_lastMouse.reset();
        return;
    }
    const QPointF position = m_services.pointer.position();
    if (!m_isDragging && m_petScreenRect.contains(position)) {
        m_strokeCheck.add(position.x(), position.y(), now.seconds);
        if (m_activity == Mood::Activity::sleepy || !m_lastMouse || !m_petScreenRect.contains(*m_lastMouse))
            m_awakeSince = now;
        if (!m_lastMouse || QLineF(*m_lastMouse, position).length() > strokeDistance)
            m_lastStroke = now;
        m_pointerPetting = m_lastStroke && now - *m_lastStroke < strokeHold;
    } else {
        m_pointerPetting = false;
        m_strokeCheck.leave();
    }
    m_lastMouse = position;
}

void PetModel::updateDrawing()
{
    const double t = m_services.clock.now().seconds;
    const bool quickEffects = m_floaters.has(Floaters::Kind::heart, t) || m_xpBursts.showing(t);
    const DrawRate rate = DrawRate::of(m_activity, t, gloom(), Preferences::still(m_services.defaults), quickEffects);
    Observable::publish(this, m_drawRate, rate, &PetModel::drawRateChanged);
    Observable::publish(this, m_petShown, m_windowVisible && !m_presence->isAway(), &PetModel::petShownChanged);
    if (isStarted())
        retimeTick(m_services.clock.now());
    Q_EMIT drawingUpdated();
}

// ---- pictures, libraries and imports

void PetModel::loadSprite()
{
    const std::optional<Pet> pet = m_store->pet(Preferences::activePet(m_services.defaults));
    std::optional<QImage> image = pet ? m_store->image(pet->id) : std::nullopt;
    Sprite sprite = image ? spriteOf(std::move(*image), pet->isCutout, pet->name, pet->species) : builtInSprite();
    Observable::announce(this, m_sprite, std::move(sprite), &PetModel::spriteChanged);
}

void PetModel::choose(std::optional<Uuid> id)
{
    Preferences::setActivePet(m_services.defaults, id);
    Q_EMIT petChosen(m_store->pet(id) ? id : std::nullopt);
    loadSprite();
}

void PetModel::setImportError(std::optional<QString> error)
{
    Observable::publish(this, m_importError, std::move(error), &PetModel::importErrorChanged);
}

void PetModel::importWithPanel()
{
    if (const auto file = m_services.dialogs.chooseImage(QStringLiteral("Choose a photo of your cat or dog")))
        importPhoto(*file);
}

void PetModel::importPhoto(const std::filesystem::path& file)
{
    const PictureWork& pictures = m_services.pictures;
    const bool started = m_petImport->start<PetCutout::Failure>(
        file, [&pictures](const QImage& photo) { return pictures.cutOut(photo); },
        [this, file](const PhotoImport::Outcome<PetCutout::Result>& outcome) {
            if (outcome.refusal) {
                askForAnotherPhoto(*outcome.refusal);
                return;
            }
            if (!outcome.result) {
                setImportError(unreadable(file));
                return;
            }
            const PetCutout::Result& result = *outcome.result;
            std::optional<Pet> pet;
            try {
                pet = m_store->add(result.image, PetStore::defaultName(result.species), result.isCutout, result.species);
            } catch (const std::exception& e) {
                setImportError(QStringLiteral("Couldn't save the pet: ") + description(e));
                return;
            }
            Q_EMIT petAdded(pet->id);
            choose(pet->id);
        });
    if (started)
        setImportError(std::nullopt);
}

void PetModel::askForAnotherPhoto(const QString& failureMessage)
{
    const int answer = m_services.dialogs.alert(QStringLiteral("That's not a cat or a dog"), failureMessage,
                                                {QStringLiteral("Choose Another Photo…"), QStringLiteral("Cancel")});
    if (answer == 0)
        importWithPanel();
}

void PetModel::deletePet(const Uuid& id)
{
    // The service is told only of a pet that is gone here (or never was): a pet that stays on
    // disk must not vanish from the account.
    bool gone = true;
    try {
        m_store->remove(id);
    } catch (const LibraryError& e) {
        gone = e.value() == LibraryError::notFound;
    } catch (...) {
        gone = false;
    }
    if (gone)
        Q_EMIT petDeleted(id);
    if (Preferences::activePet(m_services.defaults) == id) {
        Preferences::setActivePet(m_services.defaults, std::nullopt);
        Q_EMIT petChosen(std::nullopt);
    }
    loadSprite();
}

void PetModel::loadHand()
{
    const HandChoice choice = Preferences::hand(m_services.defaults);
    m_appliedHand = choice;
    if (m_handPainting) {
        m_handPainting->cancelled = true;
        m_handPainting.reset();
    }
    const HandChoice resolved = m_hands->resolve(choice);
    switch (resolved.kind()) {
    case HandChoice::Kind::none:
        Observable::publish(this, m_hand, std::optional<HandLook>(), &PetModel::handChanged);
        return;
    case HandChoice::Kind::emoji:
        Observable::publish(this, m_hand, std::optional(HandLook::emoji()), &PetModel::handChanged);
        return;
    case HandChoice::Kind::captured:
        break;
    }
    const Uuid id = *resolved.id();
    const std::optional<QImage> image = m_hands->image(id);
    Observable::publish(this, m_hand, image ? std::optional(HandLook::still(*image)) : std::nullopt, &PetModel::handChanged);
    const std::optional<HandProfile> profile = m_hands->profile(id);
    if (!profile)
        return;
    auto painting = std::make_shared<Painting>();
    m_handPainting = painting;
    const PictureWork& pictures = m_services.pictures;
    inBackground(
        *this, [painting, profile = *profile, &pictures]() -> std::vector<QImage> {
            if (painting->cancelled)
                return {};
            return pictures.pettingFrames(profile);
        },
        [this, painting, resolved](std::vector<QImage> frames) {
            if (painting->cancelled)
                return;
            m_handPainting.reset();
            showPainted(std::move(frames), resolved);
        });
}

void PetModel::showPainted(std::vector<QImage> frames, const HandChoice& choice)
{
    if (frames.empty() || m_hands->resolve(Preferences::hand(m_services.defaults)) != choice)
        return;
    Observable::publish(this, m_hand, std::optional(HandLook::painted(std::move(frames))), &PetModel::handChanged);
}

void PetModel::storeHand(const PaintedHand& painted)
{
    std::optional<Hand> hand;
    try {
        hand = m_hands->add(painted.image, m_hands->nextName(), painted.profile);
    } catch (const std::exception& e) {
        setImportError(QStringLiteral("Couldn't save the hand: ") + description(e));
        return;
    }
    Preferences::setHand(m_services.defaults, HandChoice::captured(hand->id));
    loadHand();
}

void PetModel::captureHand()
{
    QPointer self(this);
    m_services.handCapture.present([self](std::optional<PaintedHand> hand) {
        if (self && hand)
            self->storeHand(*hand);
    });
}

void PetModel::importHandWithPanel()
{
    if (const auto file = m_services.dialogs.chooseImage(QStringLiteral("Choose a photo of your hand")))
        importHandPhoto(*file);
}

void PetModel::importHandPhoto(const std::filesystem::path& file)
{
    const PictureWork& pictures = m_services.pictures;
    const bool started = m_handImport->start<HandCutout::Failure>(
        file, [&pictures](const QImage& photo) { return pictures.paintHand(photo); },
        [this, file](const PhotoImport::Outcome<PaintedHand>& outcome) {
            if (outcome.refusal)
                setImportError(*outcome.refusal);
            else if (!outcome.result)
                setImportError(unreadable(file));
            else
                storeHand(*outcome.result);
        });
    if (started)
        setImportError(std::nullopt);
}

void PetModel::deleteHand(const Uuid& id)
{
    try {
        m_hands->remove(id);
    } catch (...) {
        Platform::Failures::noteHandled("deleting a hand");
    }
    if (Preferences::hand(m_services.defaults) == HandChoice::captured(id))
        Preferences::setHand(m_services.defaults, HandChoice::none());
    loadHand();
}

// ---- open at login

void PetModel::refreshLaunchesAtLogin()
{
    Observable::publish(this, m_launchesAtLogin, m_services.loginItem.isEnabled(), &PetModel::launchesAtLoginChanged);
}

void PetModel::setLaunchesAtLogin(bool enabled)
{
    Observable::publish(this, m_loginItemError, std::optional<QString>(), &PetModel::loginItemErrorChanged);
    try {
        m_services.loginItem.setEnabled(enabled);
    } catch (const std::exception& e) {
        Observable::publish(this, m_loginItemError,
                            std::optional(QStringLiteral("Only the bundled app can open at login (make app). ")
                                          + description(e)),
                            &PetModel::loginItemErrorChanged);
    }
    refreshLaunchesAtLogin();
}
