/*
 * Reconciles the local pet library with the account's server list. A refresh replaces m_pets,
 * claims and restores pets, publishes the cloud-backed set and then flushes; a local edit goes
 * into m_pending and starts a flush directly. The flush sends one change at a time, and a per-pet
 * revision decides whether an entry may leave the queue after its await. The object can be
 * destroyed during a co_await, so members are touched afterwards only behind a QPointer check;
 * refresh, restore and flush also compare m_owner.
 */
#include "Kit/Cloud/PetSync.h"

#include "Kit/Background.h"
#include "Kit/Clock.h"
#include "Kit/Cloud/Attempt.h"
#include "Kit/Cloud/CloudBackend.h"
#include "Kit/Cloud/CloudError.h"
#include "Kit/Cloud/CloudJson.h"
#include "Kit/Cloud/FriendPicture.h"
#include "Kit/Observable.h"
#include "Kit/Pet/LibraryFiles.h"
#include "Kit/Pet/PetCutout.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/TaskHandle.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/Files/Files.h"

#include <QPointer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace {

// A picture file larger than this is not read for upload at all.
constexpr std::size_t largestPictureFile = 256 * 1024 * 1024;

// The owner's id in the key keeps the lists and queues of different accounts apart.
QString keyFor(const char* prefix, const Uuid& owner)
{
    return QLatin1StringView(prefix) + owner.upper();
}

}   // namespace

PetSync::Sent PetSync::failed(const std::exception_ptr& failure)
{
    // Without a connection or session the other queued changes would fail too, so these two cases
    // end the flush and do not count towards maxAttempts.
    const CloudError::Case kind = CloudError::from(failure).kind();
    return kind == CloudError::Case::offline || kind == CloudError::Case::notSignedIn ? Sent::stopped : Sent::failed;
}

PetSync::PetSync(CloudBackend& backend, PetStore& store, Platform::Defaults& defaults, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
    , m_store(store)
    , m_defaults(defaults)
    , m_clock(clock)
{
    m_decoder.setMaxThreadCount(1);
}

PetSync::~PetSync() = default;

std::int64_t PetSync::revision(const Uuid& pet) const
{
    const auto it = m_revisions.find(pet);
    return it == m_revisions.end() ? 0 : it->second;
}

std::int64_t PetSync::attempts(const Uuid& pet) const
{
    const auto it = m_attempts.find(pet);
    return it == m_attempts.end() ? 0 : it->second;
}

void PetSync::setLiveXP(double liveXP)
{
    Observable::announce(this, m_liveXP, liveXP, &PetSync::liveXPChanged);
}

// Callers edit a copy of m_pets and hand it over whole, so listeners are not told of a half-made
// edit. Saving is a separate step.
void PetSync::setPets(std::vector<ServerPet> pets)
{
    Observable::announce(this, m_pets, std::move(pets), &PetSync::petsChanged);
}

void PetSync::setPending(std::map<Uuid, Change> pending)
{
    Observable::announce(this, m_pending, std::move(pending), &PetSync::pendingChanged);
}

void PetSync::petsChangedHere()
{
    if (onPetsChanged)
        onPetsChanged();
}

// ---- Start, stop and the local changes ----

QCoro::Task<> PetSync::start(Uuid owner)
{
    // Starting the same owner again keeps the queue and counts and only refreshes. For another
    // owner m_owner is set first, because loadPending and loadPets build their keys from it.
    if (m_owner != owner) {
        m_owner = owner;
        setPending(loadPending());
        setPets(loadPets());
        m_revisions.clear();
        m_attempts.clear();
        m_fetched = false;
        // The new account has not been told the pet on screen, even if that pet is unchanged.
        m_toldActive.reset();
        // A cached list marks the cloud pets before the fetch answers; with an empty one this
        // waits for refresh.
        if (!m_pets.empty())
            showSynced();
    }
    co_await refresh();
}

void PetSync::stop()
{
    // Only memory is cleared, and neither save function is called, so the stored copies remain.
    // m_active is kept for the next start to report.
    m_owner.reset();
    m_store.setSynced(std::nullopt);
    setPets({});
    setPending({});
    m_revisions.clear();
    m_attempts.clear();
    m_fetched = false;
    m_toldActive.reset();
}

void PetSync::enqueue(Change change, const Uuid& pet)
{
    std::map<Uuid, Change> pending = m_pending;
    // One entry per pet: the newest change replaces the one queued before.
    pending[pet] = change;
    setPending(std::move(pending));
    // Tells a flush that is awaiting this pet's send that the entry is newer than what it sent.
    ++m_revisions[pet];
    // A new edit starts the failure count afresh.
    m_attempts.erase(pet);
    // Stored before the send begins, so a change survives a quit and is loaded by the next start.
    savePending();
}

void PetSync::sendSoon()
{
    // Does not wait for the result; if a flush is already running, this one only requests another
    // pass.
    TaskHandle::start(this, [this] { return flush(); });
}

void PetSync::added(const Uuid& pet)
{
    if (!m_owner)
        return;
    enqueue(Change::create, pet);
    sendSoon();
}

void PetSync::renamed(const Uuid& pet)
{
    if (!m_owner)
        return;
    // A create not yet sent carries the current name.
    const auto it = m_pending.find(pet);
    // A queued create must stay one, since an update neither inserts a row nor uploads a picture.
    // In the other cases an update is queued.
    enqueue(it != m_pending.end() && it->second == Change::create ? Change::create : Change::update, pet);
    sendSoon();
}

void PetSync::deleted(const Uuid& pet)
{
    if (!m_owner)
        return;
    // The record leaves the list before the server agrees, so level and reportableIDs stop
    // answering for this pet at once.
    std::vector<ServerPet> pets = m_pets;
    std::erase_if(pets, [&](const ServerPet& p) { return p.id == pet; });
    setPets(std::move(pets));
    savePets();
    // Sent also when only a create was queued: the server may have the record already.
    enqueue(Change::remove, pet);
    sendSoon();
}

void PetSync::activeChanged(std::optional<Uuid> pet)
{
    // Set before tellActive runs, which reads its target from here and compares again after the
    // request.
    m_active = pet;
    TaskHandle::start(this, [this] { return tellActive(); });
}

QCoro::Task<> PetSync::retry()
{
    // A refresh flushes by itself once its fetch succeeds, so no second flush is needed after it.
    if (m_fetched)
        co_await flush();
    else
        co_await refresh();
}

void PetSync::apply(const std::vector<PettingResult>& results)
{
    std::vector<ServerPet> pets = m_pets;
    bool changed = false;
    for (const PettingResult& result : results) {
        const auto it = std::find_if(pets.begin(), pets.end(), [&](const ServerPet& p) { return p.id == result.petID; });
        // The server's total replaces the old one and xpGained is not added, so applying the same
        // answer twice changes nothing more.
        if (it != pets.end() && it->xp != result.xp) {
            it->xp = result.xp;
            changed = true;
        }
    }
    if (!changed)
        return;
    setPets(std::move(pets));
    savePets();
}

// ---- Stored state ----

std::map<Uuid, PetSync::Change> PetSync::loadPending() const
{
    std::map<Uuid, Change> pending;
    if (!m_owner)
        return pending;
    const std::optional<QVariant> stored = m_defaults.object(keyFor(pendingKeyPrefix, *m_owner));
    if (!stored || stored->typeId() != QMetaType::QVariantMap)
        return pending;
    const QVariantMap map = stored->toMap();
    // A value of another kind means the whole queue is not ours to trust.
    if (std::any_of(map.begin(), map.end(), [](const QVariant& v) { return v.typeId() != QMetaType::QString; }))
        return pending;
    // A key that is no UUID or an unknown change text drops only its own entry, unlike a value of
    // the wrong type, which discards the whole queue.
    for (auto it = map.begin(); it != map.end(); ++it) {
        const std::optional<Uuid> pet = Uuid::parse(it.key());
        const std::optional<Change> change = RawText::fromRaw<Change>(it.value().toString().toStdString());
        if (pet && change)
            pending[*pet] = *change;
    }
    return pending;
}

std::vector<ServerPet> PetSync::loadPets() const
{
    if (!m_owner)
        return {};
    const std::optional<QByteArray> data = m_defaults.data(keyFor(petsKeyPrefix, *m_owner));
    if (!data)
        return {};
    // A list that does not parse counts as not cached; start fetches a new one right afterwards
    // anyway.
    try {
        return CloudJson::list<ServerPet>(nlohmann::json::parse(data->constBegin(), data->constEnd()));
    } catch (const std::exception&) {
        return {};
    }
}

void PetSync::savePending()
{
    if (!m_owner)
        return;
    // An emptied queue is stored as an empty map. Skipping that write would leave finished changes
    // in the settings, to be sent again after a restart.
    QVariantMap map;
    for (const auto& [pet, change] : m_pending)
        map.insert(pet.upper(), QString::fromLatin1(RawText::rawValue(change)));
    m_defaults.setObject(keyFor(pendingKeyPrefix, *m_owner), map);
}

void PetSync::savePets()
{
    if (!m_owner)
        return;
    try {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const ServerPet& pet : m_pets)
            list.push_back(pet.toJson());
        const QString key = keyFor(petsKeyPrefix, *m_owner);
        if (!m_defaults.setData(key, QByteArray::fromStdString(list.dump()))) {
            // The settings file would outgrow what it can read back. An older list would read as
            // the account's current one, so none is cached: the next start fetches it.
            m_defaults.remove(key);
            qWarning("Pet sync: the server's list of %zu pets is too large for the settings file and is not cached",
                     m_pets.size());
        }
    } catch (const std::exception&) {
        // Not encodable: the list stored before stays.
    }
}

void PetSync::showSynced()
{
    // Joins the server's records with the pets whose create is still queued, so a new pet counts
    // as cloud-backed before its row exists. Queued updates and removes add nothing.
    std::set<Uuid> ids;
    for (const ServerPet& pet : m_pets)
        ids.insert(pet.id);
    for (const auto& [pet, change] : m_pending) {
        if (change == Change::create)
            ids.insert(pet);
    }
    // An unchanged set ends here, which keeps onPetsChanged from being called for nothing.
    if (m_store.synced() == ids)
        return;
    m_store.setSynced(std::move(ids));
    petsChangedHere();
}

// ---- The pet on screen ----

std::optional<Uuid> PetSync::defaultPetID() const
{
    const auto it = std::find_if(m_pets.begin(), m_pets.end(), [](const ServerPet& p) { return p.kind == ServerPet::Kind::defaultPet; });
    return it == m_pets.end() ? std::nullopt : std::optional(it->id);
}

std::optional<Uuid> PetSync::serverID(std::optional<Uuid> forActivePet) const
{
    // A given id passes through unchecked; callers that need a record look the result up with
    // pet().
    return forActivePet ? forActivePet : defaultPetID();
}

std::optional<ServerPet> PetSync::pet(std::optional<Uuid> id) const
{
    if (!id)
        return std::nullopt;
    const auto it = std::find_if(m_pets.begin(), m_pets.end(), [&](const ServerPet& p) { return p.id == *id; });
    return it == m_pets.end() ? std::nullopt : std::optional(*it);
}

std::vector<Uuid> PetSync::reportableIDs(std::optional<Uuid> forActivePet) const
{
    // The lookup leaves out a pet the server list lacks, such as one whose create is still queued,
    // and the answer is then empty.
    if (const std::optional<ServerPet> found = pet(serverID(forActivePet)))
        return {found->id};
    return {};
}

std::optional<Level> PetSync::level(std::optional<Uuid> forActivePet) const
{
    const std::optional<ServerPet> found = pet(serverID(forActivePet));
    if (!found)
        return std::nullopt;
    // Cut toward zero, and kept within 64 bits whatever the estimate says.
    constexpr double limit = 9.0e18;
    // The clamp keeps the cast defined, as 9.0e18 lies below INT64_MAX. With 395 XP on the record,
    // 12.9 live points count as 12 and give 407, which is level 3 (400 to 899).
    const auto live = static_cast<std::int64_t>(std::trunc(std::clamp(m_liveXP, -limit, limit)));
    std::int64_t xp = 0;
    // The builtin detects overflow without the undefined behaviour of a signed addition. Upwards
    // the total saturates; downwards it becomes 0, as Level does with a negative total.
    if (__builtin_add_overflow(found->xp, live, &xp))
        xp = live > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    return Level(xp);
}

// ---- Names and paths ----

QString PetSync::picturePath(const Uuid& owner, const Uuid& pet)
{
    // Uploading and removing both derive the path here. With another form, a removal would no
    // longer find pictures uploaded under the old one.
    return owner.lower() + u'/' + pet.lower() + QStringLiteral(".png");
}

// Covers control characters, the soft hyphen, direction marks, line separators and most zero-width
// characters. U+200D, the zero-width joiner, lies between refused values but is let through:
// without it, joined emoji would fall apart into their parts.
bool PetSync::isRefusedInNames(char32_t c)
{
    // U+0000 too: it would cut the name short wherever it meets C code.
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E || c == 0x200B
        || c == 0x200C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064)
        || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

QString PetSync::serverName(const QString& name)
{
    QString kept;
    // Walks code points rather than QChars, so a character stored as two surrogates is tested and
    // copied whole.
    for (const char32_t c : name.toUcs4()) {
        if (!isRefusedInNames(c))
            kept += QString::fromUcs4(&c, 1);
    }
    // Trimmed before counting, so that leading spaces do not use up part of the 40 characters.
    kept = kept.trimmed();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, kept);
    int count = 0;
    // Each step covers one grapheme, so a joined emoji counts once. For "Tom" three steps succeed
    // and the fourth returns -1, leaving count at 3 and the name uncut.
    while (count < maxNameLength && graphemes.toNextBoundary() != -1)
        ++count;
    // The finder now stands after the fortieth grapheme: 41 plain letters are cut to 40, while a
    // name of exactly 40 is truncated at its own end and stays as it is.
    if (count == maxNameLength && graphemes.position() != -1)
        kept.truncate(int(graphemes.position()));
    // The cut may fall just behind a space, which has to go too.
    kept = kept.trimmed();
    return kept.isEmpty() ? QStringLiteral("Pet") : kept;
}

// ---- The server's list and restoring ----

QCoro::Task<> PetSync::refresh()
{
    if (!m_owner)
        co_return;
    const Uuid owner = *m_owner;
    QPointer self(this);
    QCoro::Task<Attempt<std::vector<ServerPet>>> fetching = attempt(m_backend.pets());
    Attempt<std::vector<ServerPet>> fetched = co_await std::move(fetching);
    // After a failed first fetch m_fetched stays false, so the next retry fetches again instead of
    // only flushing.
    if (!self || m_owner != owner || !fetched.value)
        co_return;
    setPets(std::move(*fetched.value));
    // Must be set before the flush below, because tellActive does nothing until a list was
    // fetched.
    m_fetched = true;
    savePets();

    // Collects the library pets that the server lists too; one with only a queued create is not
    // claimed yet.
    std::vector<Uuid> known;
    for (const Pet& local : m_store.allPets()) {
        if (pet(local.id))
            known.push_back(local.id);
    }
    try {
        m_store.claim(known, owner);
    } catch (const std::exception&) {
        // The next fetch claims them again.
    }

    // Restoring first brings the pets that exist only on the server into the library before
    // showSynced publishes a set naming them.
    co_await restore(owner);
    if (!self || m_owner != owner)
        co_return;
    showSynced();
    co_await flush();
}

QCoro::Task<> PetSync::restore(Uuid owner)
{
    QPointer self(this);
    std::set<Uuid> local;
    for (const Pet& p : m_store.allPets())
        local.insert(p.id);
    // A copy, because m_pets can be replaced while a download or decoding is awaited, which would
    // invalidate the loop's iterators.
    const std::vector<ServerPet> records = m_pets;
    std::vector<PetStore::Restored> found;
    for (const ServerPet& record : records) {
        // Looked up anew for each record, since the user may delete a pet while earlier pictures
        // load. A queued remove keeps a pet the server still lists from coming back.
        const auto queued = m_pending.find(record.id);
        if (record.kind != ServerPet::Kind::photo || local.contains(record.id) || !record.imagePath
            || (queued != m_pending.end() && queued->second == Change::remove))
            continue;
        QCoro::Task<Attempt<QByteArray>> downloading = attempt(m_backend.downloadPicture(*record.imagePath));
        Attempt<QByteArray> data = co_await std::move(downloading);
        if (!self || m_owner != owner)
            co_return;
        // A failed download skips only this pet. It is still absent from the library, so a later
        // refresh tries it again.
        if (!data.value)
            continue;

        // The job owns the bytes and captures nothing else, so the worker thread does not touch
        // this object.
        QCoro::Task<std::optional<QImage>> decoding = Background::run(m_decoder, [bytes = std::move(*data.value)] {
            return FriendPicture::image(bytes, FriendPicture::maxSide);
        });
        const std::optional<QImage> picture = co_await std::move(decoding);
        if (!self)
            co_return;
        if (m_owner != owner || !picture)
            continue;
        const std::set<Uuid> owners{owner};
        found.push_back({Pet{record.id, record.name, m_clock.now(), record.isCutout, record.species, owners}, *picture});
    }
    // The pictures gathered so far go to the store in one call, so listeners hear of one change
    // rather than one per pet.
    if (!self || found.empty())
        co_return;
    try {
        m_store.restore(found);
    } catch (const std::exception&) {
        // The pets before the failure stay; the next fetch restores the rest.
    }
    // Also reached after an exception, because some pets may have been added before it.
    petsChangedHere();
}

// ---- Sending ----

QCoro::Task<> PetSync::flush()
{
    if (!m_owner)
        co_return;
    const Uuid owner = *m_owner;
    // Only one flush sends at a time. A second caller leaves a note and returns at once, so
    // awaiting flush does not mean that the queue has been sent.
    if (m_flushing) {
        m_flushAgain = true;
        co_return;
    }
    m_flushing = true;
    QPointer self(this);
    do {
        // Cleared before the queue is read, so a change queued during this pass sets it again and
        // gets another pass.
        m_flushAgain = false;
        // The ids are copied because m_pending is replaced while the sends are awaited.
        std::vector<Uuid> ids;
        for (const auto& entry : m_pending)
            ids.push_back(entry.first);
        std::sort(ids.begin(), ids.end(), [](const Uuid& a, const Uuid& b) { return a.upper() < b.upper(); });
        for (const Uuid& id : ids) {
            if (m_owner != owner)
                continue;
            // Read afresh, as the entry may have been replaced or removed during an earlier send.
            const auto queued = m_pending.find(id);
            if (queued == m_pending.end())
                continue;
            const Change change = queued->second;
            const std::int64_t before = revision(id);
            QCoro::Task<Sent> sending = send(change, id, owner);
            const Sent sent = co_await std::move(sending);
            if (!self)
                co_return;
            if (sent == Sent::done) {
                // After a switch m_pending belongs to another account, so this result must not
                // alter it.
                if (m_owner != owner) {
                    m_flushing = false;
                    co_return;
                }
                m_attempts.erase(id);
                std::map<Uuid, Change> pending = m_pending;
                const auto now = pending.find(id);
                // A pet added at revision 1 and renamed during its create is at revision 2, so its
                // entry stays. The row now exists, so that entry becomes an update; a remove
                // queued meanwhile stays a remove.
                if (revision(id) == before)
                    pending.erase(id);
                else if (change == Change::create && now != pending.end() && now->second == Change::create)
                    now->second = Change::update;   // renamed while the create was on its way
                setPending(std::move(pending));
            } else if (sent == Sent::stopped) {
                // The change that met the stop and those behind it remain queued, uncounted.
                // Saving records the ones this pass has finished.
                savePending();
                m_flushing = false;
                co_return;
            } else if (m_owner == owner && m_pending.contains(id)) {
                // Counts only against the account that made the change: after a switch the
                // queue and counts are the next account's.
                if (++m_attempts[id] >= maxAttempts) {
                    // Failures one to four leave the change queued and the fifth drops it. Only
                    // the sending ends: the pet stays in the library.
                    m_attempts.erase(id);
                    std::map<Uuid, Change> pending = m_pending;
                    pending.erase(id);
                    setPending(std::move(pending));
                }
            }
        }
        // A quit before this save can leave a finished change in the stored queue, and the next
        // start then sends it again.
        savePending();
    } while (m_flushAgain && m_owner == owner);
    // Comes after the queue because a new pet can be reported only once its create has put it on
    // the list.
    co_await tellActive();
    if (self)
        m_flushing = false;
}

// The ids are taken by value, since references could dangle while the coroutine is suspended.
QCoro::Task<PetSync::Sent> PetSync::send(Change change, Uuid id, Uuid owner)
{
    if (change == Change::create)
        co_return co_await sendCreate(id, owner);
    QPointer self(this);
    const QString path = picturePath(owner, id);
    if (change == Change::update) {
        const std::optional<Pet> local = m_store.pet(id);
        // A pet that has left the library has no name to send; done takes the entry off the queue.
        if (!local)
            co_return Sent::done;
        const QString name = serverName(local->name);
        PetChanges changes;
        // The name is the only field set, so the row's other columns stay as they are.
        changes.name = name;
        QCoro::Task<Attempt<void>> updating = attempt(m_backend.updatePet(id, changes));
        const Attempt<void> updated = co_await std::move(updating);
        if (updated.failure)
            co_return failed(updated.failure);
        if (!self)
            co_return Sent::done;
        std::vector<ServerPet> pets = m_pets;
        const auto it = std::find_if(pets.begin(), pets.end(), [&](const ServerPet& p) { return p.id == id; });
        // A refresh during the request may have dropped the record; the update still counts as
        // done.
        if (it != pets.end()) {
            it->name = name;
            setPets(std::move(pets));
        }
        co_return Sent::done;
    }
    // The row goes before the picture, so no row is left pointing at a removed picture. If
    // removing the picture fails, the retry calls deletePet again for the same id.
    QCoro::Task<Attempt<void>> deleting = attempt(m_backend.deletePet(id));
    const Attempt<void> deletedRow = co_await std::move(deleting);
    if (deletedRow.failure)
        co_return failed(deletedRow.failure);
    if (!self)
        co_return Sent::done;
    QCoro::Task<Attempt<void>> removing = attempt(m_backend.removePicture(path));
    const Attempt<void> removed = co_await std::move(removing);
    if (removed.failure)
        co_return failed(removed.failure);
    if (!self)
        co_return Sent::done;
    // deleted() already took the record out, but a refresh since then may have put it back.
    std::vector<ServerPet> pets = m_pets;
    std::erase_if(pets, [&](const ServerPet& p) { return p.id == id; });
    setPets(std::move(pets));
    co_return Sent::done;
}

std::optional<QByteArray> PetSync::pictureToSend(const Uuid& id)
{
    const std::optional<std::string> file = Platform::Files::readRegular(m_store.imageURL(id), largestPictureFile);
    if (!file)
        return std::nullopt;
    QByteArray data = QByteArray::fromStdString(*file);
    // Up to 2,097,152 bytes the file goes out as stored; a larger one is decoded, scaled and
    // encoded as PNG again.
    if (file->size() <= largestUnchangedPicture)
        return data;
    // A large file that cannot be decoded is sent unchanged rather than held back.
    const std::optional<QImage> picture = m_store.image(id);
    if (!picture)
        return data;
    return LibraryFiles::pngData(PetCutout::scaled(*picture, shrunkSide));
}

QCoro::Task<PetSync::Sent> PetSync::sendCreate(Uuid id, Uuid owner)
{
    const std::optional<Pet> local = m_store.pet(id);
    // A pet no longer in the library has nothing to send; a picture that cannot be read or
    // encoded is a failure, so that the change is not dropped before its fifth try.
    if (!local)
        co_return Sent::done;
    const std::optional<QByteArray> data = pictureToSend(id);
    if (!data)
        co_return Sent::failed;
    QPointer self(this);
    const QString path = picturePath(owner, id);
    const QString name = serverName(local->name);
    const PetRow row{id, owner, name, local->species, local->isCutout, path};
    // The row is inserted before the upload, so a failed upload leaves a row without its picture
    // until a retry, which sends both again.
    QCoro::Task<Attempt<void>> inserting = attempt(m_backend.insertPet(row));
    const Attempt<void> inserted = co_await std::move(inserting);
    if (inserted.failure)
        co_return failed(inserted.failure);
    if (!self)
        co_return Sent::done;
    QCoro::Task<Attempt<void>> uploading = attempt(m_backend.uploadPicture(*data, path));
    const Attempt<void> uploaded = co_await std::move(uploading);
    if (uploaded.failure)
        co_return failed(uploaded.failure);
    // A refresh during the upload may have listed the pet already, and adding it here would
    // duplicate it.
    if (!self || pet(id))
        co_return Sent::done;
    std::vector<ServerPet> pets = m_pets;
    // Lets level, reportableIDs and the tellActive that ends the flush find the pet without
    // another fetch.
    pets.push_back(ServerPet{id, ServerPet::Kind::photo, name, local->species, local->isCutout, path, 0, std::nullopt});
    setPets(std::move(pets));
    savePets();
    co_return Sent::done;
}

// ---- The pet on screen, told to the server ----

QCoro::Task<> PetSync::tellActive()
{
    if (!m_owner || !m_fetched)
        co_return;
    const std::optional<Uuid> target = m_active;
    // The server cannot be pointed at a pet it does not list; flush comes back here after the
    // create.
    if (target && !pet(target))
        co_return;
    // The outer optional says whether anything was told, the inner one which pet. An empty target
    // therefore matches only after the built-in pet was really told.
    if (m_toldActive && *m_toldActive == target)
        co_return;
    QPointer self(this);
    QCoro::Task<Attempt<void>> telling = attempt(m_backend.setActivePet(target));
    const Attempt<void> told = co_await std::move(telling);
    // A failure leaves the old value, so the next flush tells it again. If the pet on screen
    // changed during the request, the outdated target is not recorded.
    if (self && !told.failure && m_active == target)
        m_toldActive = target;
}
