#pragma once

// Keeps the signed-in user's photo pets in step with the account: the server's list of the
// account's pets, a persistent queue of local changes the server has not received yet (one per
// pet), the pet on screen and the XP earned here but not yet confirmed. It tells the pet library
// which pets the cloud knows, restores pets that exist only there, and answers the level of the
// pet on screen. Used on the main thread only; after every suspension the account is compared
// with the one the work began for, and the work for a former account is dropped.

#include "Kit/Cloud/Level.h"
#include "Kit/Cloud/PettingResult.h"
#include "Kit/Cloud/RawText.h"
#include "Kit/Cloud/ServerPet.h"
#include "Kit/Uuid.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class CloudBackend;
class Clock;
class PetStore;
namespace Platform {
class Defaults;
}

class PetSync : public QObject {
    Q_OBJECT
public:
    // The one unsent change of a pet; kept as its raw text.
    enum class Change {
        create,   // "create"
        update,   // "update"
        remove,   // "delete"
    };

    // Followed by the owner's UUID in upper case: the stored server list (JSON data) and the stored
    // queue (a dictionary from pet UUIDs in upper case to raw texts of changes).
    static constexpr const char* petsKeyPrefix = "cloud.pets.";
    static constexpr const char* pendingKeyPrefix = "cloud.pending.";
    static constexpr int maxAttempts = 5;                          // failed sends before a change is dropped
    static constexpr std::size_t largestUnchangedPicture = 2 * 1024 * 1024;   // bytes sent as they are
    static constexpr int shrunkSide = 640;                         // of a larger picture before upload
    static constexpr int maxNameLength = 40;                       // user-perceived characters

    // The clock dates restored pets. The backend, store and defaults outlive the sync.
    PetSync(CloudBackend& backend, PetStore& store, Platform::Defaults& defaults, const Clock& clock,
            QObject* parent = nullptr);
    ~PetSync() override;

    // The server's copy of the owner's pets, in the server's order.
    [[nodiscard]] const std::vector<ServerPet>& pets() const { return m_pets; }
    [[nodiscard]] const std::map<Uuid, Change>& pending() const { return m_pending; }
    // Local edits of a pet since the last start or stop, and its failed sends.
    [[nodiscard]] std::int64_t revision(const Uuid& pet) const;
    [[nodiscard]] std::int64_t attempts(const Uuid& pet) const;
    [[nodiscard]] std::optional<Uuid> owner() const { return m_owner; }
    // The server list was fetched since the last start.
    [[nodiscard]] bool fetched() const { return m_fetched; }
    [[nodiscard]] double liveXP() const { return m_liveXP; }
    // Mirrored from the XP reporter; every assignment is announced.
    void setLiveXP(double liveXP);

    // Called after sync changed the library or the set of cloud-backed pets.
    std::function<void()> onPetsChanged;

    // Begins or resumes syncing an account, then fetches, restores and sends.
    QCoro::Task<> start(Uuid owner);
    // At sign-out; the stored list and queue stay for the account's next sign-in.
    void stop();
    // Reports of the local library; ignored while stopped. Each queues and then sends.
    void added(const Uuid& pet);
    void renamed(const Uuid& pet);
    void deleted(const Uuid& pet);
    // The pet on screen; none is the built-in pet. Recorded also while stopped.
    void activeChanged(std::optional<Uuid> pet);
    // The heartbeat: fetches until a fetch succeeded, then sends.
    QCoro::Task<> retry();
    // The server's answer to a petting report.
    void apply(const std::vector<PettingResult>& results);

    // Fetches the server list, brings the library in line with it, then sends.
    QCoro::Task<> refresh();
    // Sends the queued changes one by one in UUID order; a call while one runs adds one more pass.
    QCoro::Task<> flush();

    // The account's record of the built-in pet.
    [[nodiscard]] std::optional<Uuid> defaultPetID() const;
    // The id itself, or for the built-in pet the default record's.
    [[nodiscard]] std::optional<Uuid> serverID(std::optional<Uuid> forActivePet) const;
    [[nodiscard]] std::optional<ServerPet> pet(std::optional<Uuid> id) const;
    [[nodiscard]] std::vector<Uuid> reportableIDs(std::optional<Uuid> forActivePet) const;
    // The record's XP with the unconfirmed whole points added.
    [[nodiscard]] std::optional<Level> level(std::optional<Uuid> forActivePet) const;

    // "<owner>/<pet>.png", both in lower case: the picture's name in the service's storage.
    [[nodiscard]] static QString picturePath(const Uuid& owner, const Uuid& pet);
    // The name sent for a local name: invisible controls and U+0000 removed, trimmed, at most 40
    // user-perceived characters, "Pet" when nothing is left.
    [[nodiscard]] static QString serverName(const QString& name);
    [[nodiscard]] static bool isRefusedInNames(char32_t scalar);

Q_SIGNALS:
    // Every assignment counts, also of an equal value.
    void petsChanged();
    void pendingChanged();
    void liveXPChanged();

private:
    enum class Sent {
        done,
        stopped,   // offline or no session: the flush ends
        failed,
    };
    // A pet never reported, the built-in pet (none) or a pet's id.
    using Told = std::optional<std::optional<Uuid>>;

    // How a backend failure ends a send.
    [[nodiscard]] static Sent failed(const std::exception_ptr& failure);
    void enqueue(Change change, const Uuid& pet);
    void sendSoon();
    [[nodiscard]] std::map<Uuid, Change> loadPending() const;
    [[nodiscard]] std::vector<ServerPet> loadPets() const;
    void savePending();
    void savePets();
    void showSynced();
    void setPets(std::vector<ServerPet> pets);
    void setPending(std::map<Uuid, Change> pending);
    void petsChangedHere();
    QCoro::Task<> restore(Uuid owner);
    QCoro::Task<Sent> send(Change change, Uuid id, Uuid owner);
    QCoro::Task<Sent> sendCreate(Uuid id, Uuid owner);
    QCoro::Task<> tellActive();
    [[nodiscard]] std::optional<QByteArray> pictureToSend(const Uuid& id);

    CloudBackend& m_backend;
    PetStore& m_store;
    Platform::Defaults& m_defaults;
    const Clock& m_clock;
    std::vector<ServerPet> m_pets;
    std::map<Uuid, Change> m_pending;
    std::optional<Uuid> m_owner;
    std::map<Uuid, std::int64_t> m_revisions;
    std::map<Uuid, std::int64_t> m_attempts;
    bool m_flushing = false;
    bool m_flushAgain = false;
    bool m_fetched = false;
    std::optional<Uuid> m_active;
    Told m_toldActive;
    double m_liveXP = 0;
    // Decodes restored pictures, one at a time, at low priority.
    QThreadPool m_decoder;
};

template <>
struct RawText::Cases<PetSync::Change> {
    static constexpr std::array<std::pair<PetSync::Change, std::string_view>, 3> all{{
        {PetSync::Change::create, "create"},
        {PetSync::Change::update, "update"},
        {PetSync::Change::remove, "delete"},
    }};
};
