#pragma once

// The pet at the centre of the application: it owns the pet and hand libraries, the light sensor,
// the purr player and the away watcher, holds the mood and everything the windows show about the
// pet, and while started runs a tick ten times a second that joins sensor, pointer, mood, XP
// counting, activity, redraw rate and purr. Everything here runs on the main thread.

#include "App/Pet/HandLook.h"
#include "App/Pet/PetSprite.h"
#include "App/Pet/Presence.h"
#include "Kit/Date.h"
#include "Kit/HandChoice.h"
#include "Kit/Pet/DrawRate.h"
#include "Kit/Pet/Floaters.h"
#include "Kit/Pet/Mood.h"
#include "Kit/Pet/StrokeCheck.h"
#include "Kit/Pet/XPBursts.h"
#include "Kit/Uuid.h"

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class Dialogs;
class HandCapture;
class HandStore;
class LightSensor;
struct PaintedHand;
class PetStore;
class PhotoImport;
class PictureWork;
class PointerSource;
class Purr;
class PurrEngines;
class QTimer;
class SensorTestRun;
namespace Platform {
class Defaults;
class LoginItem;
class Session;
class StandardFolders;
}   // namespace Platform

class PetModel : public QObject {
    Q_OBJECT
public:
    using Sprite = PetSprite;

    static constexpr std::chrono::milliseconds tickInterval{100};
    // The longest wait between ticks: what the tick publishes then drifts over minutes.
    static constexpr std::chrono::milliseconds quietTickInterval{1000};
    static constexpr double sleepAfter = 900;        // seconds without petting or pointer before sleep
    static constexpr double strokeDistance = 1.5;    // points the pointer must move to count as a stroke
    static constexpr double strokeHold = 0.5;        // seconds a stroke keeps the pet petted
    static constexpr double saveInterval = 30;       // seconds between the tick's mood saves
    static constexpr double republishStep = 0.005;   // happiness change that republishes within one label
    static constexpr int spritePixels = 480;         // of the built-in pet
    static constexpr int topEdgeColumns = 48;
    static constexpr int topEdgeThreshold = 40;
    static constexpr int maxPhotoPixels = 2048;      // longest side of an imported photo

    // A picture as the pet on screen: a cut-out strokes along its top edge, a framed photo along
    // its top. The built-in pet is drawn at spritePixels; an empty picture where it cannot be.
    [[nodiscard]] static Sprite spriteOf(QImage image, bool isCutout, QString name, Species species);
    [[nodiscard]] static Sprite builtInSprite();

    // What the model runs on; every one outlives it. The application passes the desktop's, tests
    // their own.
    struct Services {
        Platform::Defaults& defaults;
        const Clock& clock;
        const Platform::StandardFolders& folders;   // where the default libraries live
        Platform::Session& session;                 // for the away watcher
        PurrEngines& purrEngines;
        PointerSource& pointer;
        Dialogs& dialogs;
        const PictureWork& pictures;
        HandCapture& handCapture;
        Platform::LoginItem& loginItem;
        std::chrono::milliseconds lidRecheck = Presence::lidRecheckDelay;
        std::filesystem::path systemRoot = "/";   // where the computer's description is read
    };

    // Without a store the libraries live in their default folders. Restores the mood and shows
    // the chosen pet and hand; the model starts stopped.
    explicit PetModel(Services services, std::unique_ptr<PetStore> store = nullptr,
                      std::unique_ptr<HandStore> hands = nullptr, QObject* parent = nullptr);
    ~PetModel() override;

    [[nodiscard]] PetStore& store() const { return *m_store; }
    [[nodiscard]] HandStore& hands() const { return *m_hands; }
    [[nodiscard]] LightSensor& sensor() const { return *m_sensor; }
    [[nodiscard]] Purr& purr() const { return *m_purr; }
    [[nodiscard]] Presence& presence() const { return *m_presence; }
    // Made on first use and kept.
    [[nodiscard]] SensorTestRun& sensorTest();

    // Published.
    [[nodiscard]] const Sprite& sprite() const { return m_sprite; }
    [[nodiscard]] const std::optional<HandLook>& hand() const { return m_hand; }
    [[nodiscard]] Mood::Activity activity() const { return m_activity; }
    [[nodiscard]] DrawRate drawRate() const { return m_drawRate; }
    // The panel is on screen and the user is not away; drawing pauses otherwise.
    [[nodiscard]] bool petShown() const { return m_petShown; }
    [[nodiscard]] double happiness() const { return m_happiness; }
    [[nodiscard]] const QString& moodLabel() const { return m_moodLabel; }
    [[nodiscard]] bool importing() const;
    [[nodiscard]] bool importingHand() const;
    [[nodiscard]] const std::optional<QString>& importError() const { return m_importError; }
    [[nodiscard]] const std::optional<QString>& loginItemError() const { return m_loginItemError; }
    [[nodiscard]] bool launchesAtLogin() const { return m_launchesAtLogin; }

    // 0 at happiness 0.25 and above, 1 at 0.08 and below, smooth between.
    [[nodiscard]] double gloom() const;
    [[nodiscard]] const Mood& mood() const { return m_mood; }
    // When the current activity began, in seconds since 2001-01-01 00:00:00 UTC.
    [[nodiscard]] double activitySince() const { return m_activitySince; }
    [[nodiscard]] bool handOn() const { return m_handOn; }
    [[nodiscard]] bool pointerPetting() const { return m_pointerPetting; }
    [[nodiscard]] Date awakeSince() const { return m_awakeSince; }
    [[nodiscard]] const StrokeCheck& strokeCheck() const { return m_strokeCheck; }
    [[nodiscard]] bool isStarted() const { return m_timer != nullptr; }
    // The tick's current interval: tickInterval while it reads or moves something on; for a resting
    // pet on screen the time to its next step that publishes anything, at most quietTickInterval;
    // quietTickInterval off screen.
    [[nodiscard]] std::chrono::milliseconds currentTickInterval() const;
    // A painting of the hand's petting frames is under way.
    [[nodiscard]] bool paintingHand() const { return m_handPainting != nullptr; }

    // Hearts and sleep marks, advanced by the tick; XP bursts, added by the cloud coordinator.
    [[nodiscard]] const Floaters& floaters() const { return m_floaters; }
    [[nodiscard]] const XPBursts& xpBursts() const { return m_xpBursts; }
    void setXPBursts(XPBursts bursts) { m_xpBursts = std::move(bursts); }

    // Written by the pet panel: whether its window is visible (call updateDrawing() after), the
    // pet's rectangle in global screen points (y upwards), and whether the user drags the pet.
    [[nodiscard]] bool windowVisible() const { return m_windowVisible; }
    void setWindowVisible(bool visible) { m_windowVisible = visible; }
    [[nodiscard]] const QRectF& petScreenRect() const { return m_petScreenRect; }
    void setPetScreenRect(const QRectF& rect) { m_petScreenRect = rect; }
    [[nodiscard]] bool isDragging() const { return m_isDragging; }
    void setIsDragging(bool dragging) { m_isDragging = dragging; }
    // Until then the purr plays whatever else holds: a preview of a changed volume or sound.
    [[nodiscard]] std::optional<Date> purrPreviewUntil() const { return m_purrPreviewUntil; }
    void setPurrPreviewUntil(Date until);
    // Written by the previews of the pet: one more (or one fewer) of them is on screen.
    void setPreviewShown(bool shown);

    // Idempotent: a second start keeps the one timer, a stop while stopped does nothing.
    void start();
    void stop();
    // One step of the started pet; the timer calls it ten times a second.
    void tick();
    // Recomputes drawRate and petShown, then tells the drawing (the floaters or bursts may have changed).
    void updateDrawing();
    // Reloads the hand when the hand preference changed, and applies the sensor state.
    void applyPreferences();

    // The chosen pet's picture, else the built-in pet's; published on every call.
    void loadSprite();
    // The hand of the hand preference; a stored hand's petting frames are painted in the background.
    void loadHand();
    // Nothing is the built-in pet.
    void choose(std::optional<Uuid> id);
    void importWithPanel();
    void importPhoto(const std::filesystem::path& file);
    void deletePet(const Uuid& id);
    void captureHand();
    void importHandWithPanel();
    void importHandPhoto(const std::filesystem::path& file);
    void deleteHand(const Uuid& id);
    void setLaunchesAtLogin(bool enabled);
    void refreshLaunchesAtLogin();

Q_SIGNALS:
    void spriteChanged();   // every loadSprite() counts
    void handChanged();
    void activityChanged();
    void drawRateChanged();
    void petShownChanged();
    // Every updateDrawing(): after each tick, and after XP bursts were added.
    void drawingUpdated();
    void happinessChanged();
    void moodLabelChanged();
    void importingChanged();
    void importingHandChanged();
    void importErrorChanged();
    void loginItemErrorChanged();
    void launchesAtLoginChanged();

    // What the account hears of, through whoever connects: the cloud's sync and XP reporter.
    // Every tick, with whether its petting counts for XP.
    void ticked(bool pettingCounts, Date now);
    void petAdded(const Uuid& id);
    void petDeleted(const Uuid& id);
    // The pet on screen; none is the built-in pet.
    void petChosen(const std::optional<Uuid>& id);

private:
    enum class SensorWanted { on, off, lidClosed };
    struct Painting;

    void applySensor();
    void trackPointer(Date now);
    [[nodiscard]] std::chrono::milliseconds nextTick(Date now) const;
    [[nodiscard]] bool publishesAt(Date time, double previous, Floaters& floaters) const;
    void retimeTick(Date now);
    void publishMood();
    void setImportError(std::optional<QString> error);
    void showPainted(std::vector<QImage> frames, const HandChoice& choice);
    void askForAnotherPhoto(const QString& failureMessage);
    void storeHand(const PaintedHand& hand);

    Services m_services;
    std::unique_ptr<Purr> m_purr;
    std::unique_ptr<PetStore> m_store;
    std::unique_ptr<HandStore> m_hands;
    std::unique_ptr<LightSensor> m_sensor;
    std::unique_ptr<Presence> m_presence;
    std::unique_ptr<SensorTestRun> m_sensorTest;
    PhotoImport* m_petImport;    // owned by this model as its Qt parent
    PhotoImport* m_handImport;   // the same

    Sprite m_sprite;
    std::optional<HandLook> m_hand;
    Mood::Activity m_activity = Mood::Activity::awake;
    DrawRate m_drawRate = DrawRate::fast;
    bool m_petShown = true;
    bool m_windowVisible = true;
    double m_happiness = 0;
    QString m_moodLabel;
    std::optional<QString> m_importError;
    std::optional<QString> m_loginItemError;
    bool m_launchesAtLogin = false;
    double m_activitySince = 0;
    Floaters m_floaters;
    XPBursts m_xpBursts;
    QRectF m_petScreenRect;
    bool m_isDragging = false;
    Mood m_mood;
    bool m_handOn = false;
    bool m_pointerPetting = false;
    bool m_ticking = false;   // inside tick()
    std::optional<QPointF> m_lastMouse;   // none: not read, as if the pointer were far away
    int m_previewsShown = 0;
    std::optional<Mood> m_savedMood;      // as last saved or restored; none: nothing stored yet
    std::optional<Date> m_lastStroke;   // none: the distant past
    StrokeCheck m_strokeCheck;
    std::optional<Date> m_purrPreviewUntil;
    Date m_awakeSince;
    Date m_lastSave;
    std::optional<double> m_lastTick;   // seconds since 2001; the floaters' spawns due since then are made
    std::unique_ptr<QTimer> m_timer;
    QMetaObject::Connection m_defaultsObserver;
    std::optional<SensorWanted> m_appliedSensor;
    std::optional<HandChoice> m_appliedHand;
    std::shared_ptr<Painting> m_handPainting;
};
