/*
 * Keeps the signed-in user's friends, leaderboards, pets and pictures in step with the service, on
 * the main thread. User actions go through change(), which makes the backend call, publishes a
 * notice or an error and then refreshes the list; the list in turn decides which pets, pictures
 * and cache folders stay. Boards and pet lists feed their pictures to loadPicture(), which tries
 * memory, then disk, then the network. Each load copies the sign-in marker before it suspends and
 * afterwards checks first that the model still exists, then that the marker has not moved. start()
 * has to come first: signed out, loads and actions return without calling the backend.
 */
#include "Kit/Cloud/Friends.h"

#include "Kit/Background.h"
#include "Kit/Clock.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/Attempt.h"
#include "Kit/Cloud/CloudBackend.h"
#include "Kit/Cloud/CloudError.h"
#include "Kit/Cloud/FriendPicture.h"
#include "Kit/Observable.h"

#include <QPointer>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

// A sign-out deletes the account's cache on the main thread while a write for that account may
// still run on the pool. Writes note the count of deletions when they are queued; one that finds
// it moved once its file is in place takes the file back, so no picture outlives the sign-out.
struct Friends::CacheRemovals {
    // stop() holds this across both the increment and the folder deletion, so a write on the pool
    // does its check either before both or after both, never in between.
    std::mutex mutex;
    std::uint64_t count = 0;
};

namespace {

// Trimmed, one leading "@" dropped, trimmed again and lower-cased.
QString normalizedUsername(const QString& typed)
{
    QString name = typed.trimmed();
    // Only one "@" goes: "@ann" becomes "ann", while "@@ann" keeps its second one and is left to
    // the username check.
    if (name.startsWith(u'@'))
        name.remove(0, 1);
    return Account::normalized(name);
}

// The backend call of an action whose notice is known before it is made.
QCoro::Task<std::optional<QString>> noticeAfter(QCoro::Task<> call, std::optional<QString> notice = std::nullopt)
{
    // A failure thrown by the call leaves the coroutine here, so the notice is returned only after
    // success.
    co_await std::move(call);
    co_return notice;
}

QCoro::Task<> withoutResult(QCoro::Task<bool> task)
{
    // The result can be dropped because change() has already published the outcome as a notice or
    // an error.
    co_await std::move(task);
}

// The owner part of a storage path: the text before the first "/", or all of it.
QString ownerPart(const QString& path)
{
    // "A1/B2.png" gives "a1". The lower case matters because refresh() compares the result with
    // user IDs in lower case.
    return path.section(u'/', 0, 0).toLower();
}

template <class Map, class Keep>
bool pruned(Map& map, Keep keep)
{
    // The result tells whether anything was erased, which lets refresh() skip the announcement
    // when a map stayed the same.
    return std::erase_if(map, [&](const auto& entry) { return !keep(entry.first); }) > 0;
}

}   // namespace

Friends::Friends(CloudBackend& backend, std::optional<FriendPictureCache> cache, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
    , m_cache(std::move(cache))
    , m_clock(clock)
    , m_removals(std::make_shared<CacheRemovals>())
{
    m_pool.setMaxThreadCount(pictureThreads);
}

Friends::~Friends() = default;

// ---- Published state ----

void Friends::setError(std::optional<QString> error)
{
    Observable::announce(this, m_error, std::move(error), &Friends::errorChanged);
}

void Friends::setNotice(std::optional<QString> notice)
{
    Observable::announce(this, m_notice, std::move(notice), &Friends::noticeChanged);
}

void Friends::setPeople(std::vector<FriendEntry> people)
{
    Observable::announce(this, m_people, std::move(people), &Friends::peopleChanged);
}

void Friends::setBoards(Boards boards)
{
    Observable::announce(this, m_boards, std::move(boards), &Friends::boardsChanged);
}

void Friends::setPets(std::map<Uuid, std::vector<ServerPet>> pets)
{
    Observable::announce(this, m_pets, std::move(pets), &Friends::petsChanged);
}

void Friends::setPictures(std::map<QString, QImage> pictures)
{
    Observable::announce(this, m_pictures, std::move(pictures), &Friends::picturesChanged);
}

void Friends::setWorking(bool working)
{
    Observable::announce(this, m_working, working, &Friends::workingChanged);
}

void Friends::setLoaded(bool loaded)
{
    Observable::announce(this, m_loaded, loaded, &Friends::loadedChanged);
}

std::vector<FriendEntry> Friends::withStatus(FriendEntry::Status status) const
{
    std::vector<FriendEntry> found;
    // Copies in list order, so each of the filtered lists keeps the service's order.
    std::copy_if(m_people.begin(), m_people.end(), std::back_inserter(found),
                 [&](const FriendEntry& entry) { return entry.status == status; });
    return found;
}

std::vector<FriendEntry> Friends::friends() const
{
    return withStatus(FriendEntry::Status::friends);
}

std::vector<FriendEntry> Friends::incoming() const
{
    return withStatus(FriendEntry::Status::incoming);
}

std::vector<FriendEntry> Friends::outgoing() const
{
    return withStatus(FriendEntry::Status::outgoing);
}

std::vector<FriendEntry> Friends::blocked() const
{
    return withStatus(FriendEntry::Status::blocked);
}

std::set<Uuid> Friends::friendIDs() const
{
    // Being a set, the result does not depend on the order of the list, so poll() does not take a
    // mere reordering for a change of friends.
    std::set<Uuid> ids;
    for (const FriendEntry& entry : friends())
        ids.insert(entry.userID);
    return ids;
}

// ---- Start, stop, the friend list ----

void Friends::start(std::optional<Uuid> account)
{
    if (m_signedIn)
        return;
    m_signedIn = true;
    m_account = account;
    ++m_generation;
}

void Friends::stop()
{
    // Has to run before m_account is reset below, since the account names the folder to delete.
    if (m_cache && m_account) {
        const std::lock_guard lock(m_removals->mutex);
        ++m_removals->count;
        m_cache->remove(*m_account);
    }
    m_account.reset();
    // Cleared before the setters announce anything, so an observer that answers a signal by asking
    // for a load is turned away.
    m_signedIn = false;
    ++m_generation;
    setPeople({});
    setBoards({});
    setPets({});
    setPictures({});
    m_fetchedAt.clear();
    m_versions.clear();
    // Loads of the ended sign-in return without taking their path out of this set. Left in, such a
    // path would be skipped for good after the next start.
    m_fetching.clear();
    setError(std::nullopt);
    setNotice(std::nullopt);
    setWorking(false);
    setLoaded(false);
}

QCoro::Task<> Friends::refresh()
{
    if (!m_signedIn)
        co_return;
    const std::int64_t generation = m_generation;
    QPointer self(this);
    QCoro::Task<Attempt<std::vector<FriendEntry>>> loading = attempt(m_backend.friends());
    Attempt<std::vector<FriendEntry>> loaded = co_await std::move(loading);
    // The pointer is tested first: once the model is gone, reading m_generation would touch freed
    // memory.
    if (!self || m_generation != generation)
        co_return;
    if (!loaded.value) {
        // Once the list has shown, the last one stays on show.
        if (!m_loaded)
            setError(CloudError::from(loaded.failure).message());
        co_return;
    }
    // A success leaves error() as it is, so change() can publish an action's failure and refresh
    // afterwards without losing the message.
    setPeople(std::move(*loaded.value));
    setLoaded(true);

    // Only entries with the friends status count. Someone who is now blocked or merely pending
    // loses their pets and pictures like someone who left the list.
    const std::set<Uuid> ids = friendIDs();
    std::set<QString> owners;
    for (const Uuid& id : ids)
        owners.insert(id.lower());
    const auto isFriend = [&](const QString& path) { return owners.contains(ownerPart(path)); };
    std::map<Uuid, std::vector<ServerPet>> pets = m_pets;
    if (pruned(pets, [&](const Uuid& id) { return ids.contains(id); }))
        setPets(std::move(pets));
    std::map<QString, QImage> pictures = m_pictures;
    if (pruned(pictures, isFriend))
        setPictures(std::move(pictures));
    // These records go together with the pictures. A version left behind would make loadPicture()
    // take a dropped picture for one still on show and not load it again.
    pruned(m_fetchedAt, isFriend);
    pruned(m_versions, isFriend);

    if (m_cache && m_account) {
        // The job works on copies of the cache, the IDs and the account, so it needs nothing from
        // the model while it runs on the pool.
        QCoro::Task<> pruning = Background::run(m_pool, [cache = *m_cache, ids, account = *m_account] {
            cache.keep(ids, account);
        });
        co_await std::move(pruning);
    }
}

QCoro::Task<> Friends::poll()
{
    // Stays empty when no list had loaded before, so the first successful load does not count as a
    // change of friends and reloads no boards.
    std::optional<std::set<Uuid>> before;
    if (m_loaded)
        before = friendIDs();
    QPointer self(this);
    co_await refresh();
    // A failed refresh leaves the people untouched, so the sets are equal and the boards are not
    // asked for again.
    if (!self || !before || friendIDs() == *before)
        co_return;
    co_await reloadBoards();
}

QCoro::Task<> Friends::reloadBoards()
{
    // The keys are copied first because loadBoard() replaces m_boards, which would invalidate an
    // iterator held across the suspension.
    std::vector<BoardKey> keys;
    for (const auto& entry : m_boards)
        keys.push_back(entry.first);
    QPointer self(this);
    for (const BoardKey& key : keys) {
        if (!self)
            co_return;
        // One board at a time: the next request starts only when this board and its avatars are
        // done.
        co_await loadBoard(key.board, key.scope);
    }
}

// ---- Actions ----

QCoro::Task<bool> Friends::change(bool boardsToo, Action action)
{
    if (!m_signedIn)
        co_return false;
    const std::int64_t generation = m_generation;
    QPointer self(this);
    setError(std::nullopt);
    setNotice(std::nullopt);
    setWorking(true);
    // The backend call is made here and not by the caller, so it cannot start while signed out or
    // before the old messages are cleared.
    QCoro::Task<Attempt<std::optional<QString>>> acting = attempt(action());
    Attempt<std::optional<QString>> outcome = co_await std::move(acting);
    if (!self || m_generation != generation)
        co_return false;
    const bool succeeded = !outcome.failure;
    if (succeeded)
        setNotice(std::move(*outcome.value));
    else
        setError(CloudError::from(outcome.failure).message());
    // The list shows the service's view after every attempt.
    co_await refresh();
    // Set for add, accept, remove and block. It comes after the refresh, so the boards load
    // against the updated friend list.
    if (self && succeeded && boardsToo)
        co_await reloadBoards();
    // After a stop the flag is already cleared, and by now it may belong to an action of the next
    // sign-in.
    if (self && m_generation == generation)
        setWorking(false);
    // Tells how the action itself went; a refresh that failed afterwards does not turn it into
    // false.
    co_return succeeded;
}

QCoro::Task<std::optional<QString>> Friends::request(QString username)
{
    QCoro::Task<FriendRequestOutcome> sending = m_backend.sendFriendRequest(username);
    // The notice depends on the service's answer, so this cannot use noticeAfter(), whose text is
    // fixed before the call.
    const FriendRequestOutcome outcome = co_await std::move(sending);
    if (outcome == FriendRequestOutcome::accepted)
        co_return QStringLiteral("You and @%1 are friends now!").arg(username);
    co_return QStringLiteral("Asked @%1. They'll show up here once they say yes.").arg(username);
}

QCoro::Task<bool> Friends::add(QString username)
{
    const QString name = normalizedUsername(username);
    if (!Account::isValidUsername(name)) {
        setNotice(std::nullopt);
        // A name that fails the check never reaches the backend. If nothing is left of it, as with
        // a lone "@", both messages are just cleared; otherwise it is reported like an unknown
        // user.
        setError(name.isEmpty() ? std::nullopt : std::optional(CloudError(CloudError::Case::userNotFound).message()));
        co_return false;
    }
    QCoro::Task<bool> changing = change(true, [this, name] { return request(name); });
    co_return co_await std::move(changing);
}

QCoro::Task<> Friends::accept(Uuid userID)
{
    return withoutResult(change(true, [this, userID] { return noticeAfter(m_backend.respondToFriendRequest(userID, true)); }));
}

QCoro::Task<> Friends::decline(Uuid userID)
{
    // Declining adds no friend, so the boards are not reloaded; the list still is.
    return withoutResult(change(false, [this, userID] { return noticeAfter(m_backend.respondToFriendRequest(userID, false)); }));
}

QCoro::Task<> Friends::remove(Uuid userID)
{
    return withoutResult(change(true, [this, userID] { return noticeAfter(m_backend.removeFriend(userID)); }));
}

QCoro::Task<> Friends::block(Uuid userID)
{
    return withoutResult(change(true, [this, userID] { return noticeAfter(m_backend.block(userID)); }));
}

QCoro::Task<> Friends::unblock(Uuid userID)
{
    return withoutResult(change(false, [this, userID] { return noticeAfter(m_backend.unblock(userID)); }));
}

QCoro::Task<> Friends::report(QString username)
{
    return withoutResult(change(false, [this, username] {
        return noticeAfter(m_backend.reportUsername(username), QStringLiteral("Thanks. We'll take a look at @%1.").arg(username));
    }));
}

// ---- Leaderboards and friends' pets ----

std::optional<std::vector<BoardRow>> Friends::rows(Board board, BoardScope scope) const
{
    const auto it = m_boards.find(BoardKey(board, scope));
    // An empty list means a loaded board without rows, which differs from none, a board not
    // loaded.
    return it == m_boards.end() ? std::nullopt : std::optional(it->second);
}

QCoro::Task<> Friends::loadBoard(Board board, BoardScope scope)
{
    if (!m_signedIn)
        co_return;
    const std::int64_t generation = m_generation;
    QPointer self(this);
    QCoro::Task<Attempt<std::vector<BoardRow>>> loading = attempt(m_backend.leaderboard(board, scope, boardRows));
    Attempt<std::vector<BoardRow>> loaded = co_await std::move(loading);
    if (!self || m_generation != generation)
        co_return;
    if (!loaded.value) {
        // A board on show keeps its rows.
        if (!rows(board, scope))
            setError(CloudError::from(loaded.failure).message());
        co_return;
    }
    // Collected before the rows are moved into the boards below. The user's own row is left out,
    // so its picture is not requested here.
    std::vector<ServerPet> avatars;
    for (const BoardRow& row : *loaded.value) {
        if (!row.isMe) {
            if (std::optional<ServerPet> avatar = row.avatarPet())
                avatars.push_back(std::move(*avatar));
        }
    }
    Boards boards = m_boards;
    boards.insert_or_assign(BoardKey(board, scope), std::move(*loaded.value));
    // The rows are published before their avatars load, so the board need not wait for the
    // downloads.
    setBoards(std::move(boards));
    QCoro::Task<> pictures = loadPictures(std::move(avatars));
    co_await std::move(pictures);
}

QCoro::Task<> Friends::loadPets(Uuid friendID)
{
    if (!m_signedIn)
        co_return;
    const std::int64_t generation = m_generation;
    QPointer self(this);
    QCoro::Task<Attempt<std::vector<ServerPet>>> loading = attempt(m_backend.friendPets(friendID));
    Attempt<std::vector<ServerPet>> loaded = co_await std::move(loading);
    if (!self || m_generation != generation)
        co_return;
    if (!loaded.value) {
        const CloudError failure = CloudError::from(loaded.failure);
        if (failure.kind() == CloudError::Case::notFriends) {
            // The friendship ended on the service: the list catches up, and its pruning drops the
            // friend's pictures and cache folder.
            std::map<Uuid, std::vector<ServerPet>> pets = m_pets;
            pets.erase(friendID);
            setPets(std::move(pets));
            co_await refresh();
        } else if (!m_pets.contains(friendID)) {
            // Reached only when no pets of this friend are held; otherwise the earlier ones stay
            // and the failure is silent.
            setError(failure.message());
        }
        co_return;
    }
    // A copy, because the loaded list is moved into the map while the paths and the pictures still
    // need it.
    const std::vector<ServerPet> list = *loaded.value;
    std::map<Uuid, std::vector<ServerPet>> pets = m_pets;
    pets.insert_or_assign(friendID, std::move(*loaded.value));
    setPets(std::move(pets));
    if (m_cache && m_account) {
        // Pets without a picture add no path. If no pet has one, the empty list clears all the
        // friend's cached pictures.
        std::vector<QString> paths;
        for (const ServerPet& pet : list) {
            if (pet.imagePath)
                paths.push_back(*pet.imagePath);
        }
        QCoro::Task<> pruning = Background::run(m_pool, [cache = *m_cache, paths = std::move(paths), friendID,
                                                         account = *m_account] { cache.keep(paths, friendID, account); });
        co_await std::move(pruning);
        // Checked again because a stop and a new start may have happened during the pruning, and
        // the loads below would then run under the wrong sign-in.
        if (!self || m_generation != generation)
            co_return;
    }
    QCoro::Task<> pictures = loadPictures(list);
    co_await std::move(pictures);
}

QCoro::Task<> Friends::loadPictures(std::vector<ServerPet> pets)
{
    // All start before any is awaited, so that their downloads overlap.
    std::vector<QCoro::Task<>> loads;
    loads.reserve(pets.size());
    // A QCoro task runs at once up to its first suspension, by which time loadPicture() has
    // reserved its path. Two pets with the same path in one list therefore cause one download.
    for (ServerPet& pet : pets)
        loads.push_back(loadPicture(std::move(pet)));
    for (QCoro::Task<>& load : loads)
        co_await std::move(load);
}

// ---- Pictures ----

QCoro::Task<> Friends::loadPicture(ServerPet pet)
{
    if (!m_signedIn || pet.kind != ServerPet::Kind::photo || !pet.imagePath)
        co_return;
    const QString path = *pet.imagePath;
    const std::optional<QString> version = pet.imageVersion;
    if (m_fetching.contains(path))
        co_return;
    // With a version only a change of version matters, not time. Without one, a picture fetched at
    // 1000 s is skipped at 1899 s (899 < 900) and loads again at 1900 s.
    if (version) {
        if (const auto shown = m_versions.find(path); shown != m_versions.end() && shown->second == *version)
            co_return;
    } else if (const auto fetched = m_fetchedAt.find(path);
               fetched != m_fetchedAt.end() && m_clock.monotonic() - fetched->second < unversionedRefetch) {
        co_return;
    }
    const std::int64_t generation = m_generation;
    QPointer self(this);
    // Reserved before the first suspension. From here each exit under the same sign-in has to
    // release the path, or it would be skipped until the next stop.
    m_fetching.insert(path);
    const auto stillCurrent = [&] { return self && m_generation == generation; };

    // Only a versioned picture, with a cache and an account, touches the disk.
    const bool cached = m_cache && m_account && version;
    if (cached) {
        QCoro::Task<std::optional<QImage>> reading = Background::run(m_pool, [cache = *m_cache, account = *m_account, path,
                                                                          version = *version] {
            return cache.image(account, path, version);
        });
        std::optional<QImage> found = co_await std::move(reading);
        if (!stillCurrent())
            co_return;
        if (found) {
            // Copied only after the suspension, since other loads may have published pictures
            // meanwhile and an earlier copy would overwrite them.
            std::map<QString, QImage> pictures = m_pictures;
            pictures.insert_or_assign(path, std::move(*found));
            setPictures(std::move(pictures));
            m_versions.insert_or_assign(path, *version);
            m_fetching.erase(path);
            co_return;
        }
    }

    QCoro::Task<Attempt<QByteArray>> downloading = attempt(m_backend.downloadPicture(path));
    Attempt<QByteArray> data = co_await std::move(downloading);
    if (!stillCurrent())
        co_return;
    if (!data.value) {
        // Nothing recorded: the next request tries again.
        m_fetching.erase(path);
        co_return;
    }
    // Bytes the check refuses unread are let go now rather than held while the decodes queue.
    if (data.value->size() > FriendPicture::maxBytes)
        data.value->clear();
    // Decoding runs on the pool, so a large picture does not block the main thread.
    QCoro::Task<std::optional<QImage>> decoding = Background::run(m_pool, [bytes = std::move(*data.value)] {
        return FriendPicture::image(bytes, FriendPicture::thumbnailSide);
    });
    std::optional<QImage> picture = co_await std::move(decoding);
    if (!stillCurrent())
        co_return;

    // Set for refused data too, so an unversioned picture that cannot be decoded also waits out
    // the interval before the next download.
    m_fetchedAt.insert_or_assign(path, m_clock.monotonic());
    std::map<QString, QImage> pictures = m_pictures;
    // Refused data hides the picture shown before.
    if (picture)
        pictures.insert_or_assign(path, *picture);
    else
        pictures.erase(path);
    setPictures(std::move(pictures));
    // Recorded also for refused data, so that a refused version is not tried again.
    if (version)
        m_versions.insert_or_assign(path, *version);
    else
        m_versions.erase(path);

    if (cached && picture) {
        std::uint64_t removals = 0;
        {
            // No suspension lies between the last sign-in check and this reading, so the count
            // belongs to the current sign-in.
            const std::lock_guard lock(m_removals->mutex);
            removals = m_removals->count;
        }
        // The job shares ownership of the counter and copies the rest, so it can finish while the
        // model is being destroyed.
        QCoro::Task<> storing = Background::run(m_pool, [cache = *m_cache, account = *m_account, path,
                                                         version = *version, image = std::move(*picture),
                                                         shared = m_removals, removals] {
            cache.store(image, account, path, version);
            // Checked after the write. If stop() came first, the count went from, say, 0 to 1 and
            // the file is taken back; if it comes later, its own deletion removes the file.
            const std::lock_guard lock(shared->mutex);
            if (shared->count != removals)
                cache.unstore(account, path, version);
        });
        co_await std::move(storing);
    }
    // The path stays reserved until the file is written, so no second load of it can start a
    // competing write. After a stop the entry may belong to a newer load and is left alone.
    if (stillCurrent())
        m_fetching.erase(path);
}
