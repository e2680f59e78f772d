#pragma once

// The signed-in user's social side: the people the user stands in a relation with (friends,
// requests both ways, blocked accounts), the actions on them, the loaded leaderboards, each
// friend's pets and the decoded pictures shown beside both. Used on the main thread only.
//
// Every start and every stop moves a sign-in marker on; work in flight compares it after each
// suspension and drops results of an earlier sign-in, so nothing of a past sign-in reaches the
// state. Pictures are checked, decoded and cached on a small pool of threads of the model's own,
// which bounds how many large decodes are held at once.
//
// Every assignment of a published field is announced, also of an equal value; observers that want
// changes only filter them themselves.

#include "Kit/Cloud/BoardKey.h"
#include "Kit/Cloud/BoardRow.h"
#include "Kit/Cloud/FriendEntry.h"
#include "Kit/Cloud/FriendPictureCache.h"
#include "Kit/Cloud/ServerPet.h"
#include "Kit/Uuid.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class CloudBackend;
class Clock;

class Friends : public QObject {
    Q_OBJECT
public:
    using BoardKey = ::BoardKey;
    using Boards = std::unordered_map<BoardKey, std::vector<BoardRow>>;

    static constexpr double pollInterval = 10;           // seconds between polls while the Friends tab shows
    static constexpr std::int64_t boardRows = 50;        // the most rows a leaderboard asks for
    static constexpr double unversionedRefetch = 900;    // seconds before a picture without a version loads again
    static constexpr int pictureThreads = 2;             // decodes and cache work at once

    // The backend outlives the model. Without a cache nothing touches the disk. The clock's
    // monotonic time spaces the downloads of unversioned pictures.
    Friends(CloudBackend& backend, std::optional<FriendPictureCache> cache, const Clock& clock, QObject* parent = nullptr);
    ~Friends() override;

    // Every entry of the last friend list, in the service's order.
    [[nodiscard]] const std::vector<FriendEntry>& people() const { return m_people; }
    [[nodiscard]] const Boards& boards() const { return m_boards; }
    // Each friend's pets, by the friend's user ID.
    [[nodiscard]] const std::map<Uuid, std::vector<ServerPet>>& pets() const { return m_pets; }
    // Decoded pictures, at most the thumbnail size, by the storage path the service gave.
    [[nodiscard]] const std::map<QString, QImage>& pictures() const { return m_pictures; }
    // The message of the last failure, for the interface.
    [[nodiscard]] const std::optional<QString>& error() const { return m_error; }
    void setError(std::optional<QString> error);
    // What the last successful action has to say.
    [[nodiscard]] const std::optional<QString>& notice() const { return m_notice; }
    void setNotice(std::optional<QString> notice);
    // An action is under way: one flag, not a count, so the first of two overlapping actions to
    // finish clears it.
    [[nodiscard]] bool working() const { return m_working; }
    // The friend list has loaded since the last start.
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] const std::optional<Uuid>& account() const { return m_account; }
    [[nodiscard]] bool signedIn() const { return m_signedIn; }
    // The model's own threads that check, decode and cache pictures, for tests that hold them to
    // order that work.
    [[nodiscard]] QThreadPool& pool() { return m_pool; }

    // The entries of people() of one status, in its order.
    [[nodiscard]] std::vector<FriendEntry> friends() const;
    [[nodiscard]] std::vector<FriendEntry> incoming() const;
    [[nodiscard]] std::vector<FriendEntry> outgoing() const;
    [[nodiscard]] std::vector<FriendEntry> blocked() const;

    // Loads nothing; without an account the disk cache is never used. A second start keeps the
    // first account.
    void start(std::optional<Uuid> account);
    // Deletes the account's picture cache on the spot and empties everything, started or not.
    void stop();
    // Loads the friend list and drops what belongs to people who are no longer friends.
    QCoro::Task<> refresh();
    // Refreshes, then loads the loaded leaderboards again when the set of friends changed.
    QCoro::Task<> poll();

    // The name as typed; true when the request was sent.
    QCoro::Task<bool> add(QString username);
    QCoro::Task<> accept(Uuid userID);
    QCoro::Task<> decline(Uuid userID);
    // Ends a friendship, or takes back a request the user sent.
    QCoro::Task<> remove(Uuid userID);
    QCoro::Task<> block(Uuid userID);
    QCoro::Task<> unblock(Uuid userID);
    // The name exactly as typed.
    QCoro::Task<> report(QString username);

    // None for a board not loaded since the last start.
    [[nodiscard]] std::optional<std::vector<BoardRow>> rows(Board board, BoardScope scope) const;
    // Returns once the avatars of its rows have loaded too.
    QCoro::Task<> loadBoard(Board board, BoardScope scope);
    // Returns once the pictures of the pets have loaded too.
    QCoro::Task<> loadPets(Uuid friendID);
    // A versioned picture loads once per version, from the disk cache before the network; an
    // unversioned one at most every unversionedRefetch seconds; a path being loaded is skipped.
    QCoro::Task<> loadPicture(ServerPet pet);

Q_SIGNALS:
    void peopleChanged();
    void boardsChanged();
    void petsChanged();
    void picturesChanged();
    void errorChanged();
    void noticeChanged();
    void workingChanged();
    void loadedChanged();

private:
    struct CacheRemovals;
    // An action's backend call, made only once the action may run; it gives the notice.
    using Action = std::function<QCoro::Task<std::optional<QString>>()>;

    QCoro::Task<bool> change(bool boardsToo, Action action);
    QCoro::Task<std::optional<QString>> request(QString username);
    QCoro::Task<> reloadBoards();
    QCoro::Task<> loadPictures(std::vector<ServerPet> pets);
    [[nodiscard]] std::vector<FriendEntry> withStatus(FriendEntry::Status status) const;
    [[nodiscard]] std::set<Uuid> friendIDs() const;
    void setPeople(std::vector<FriendEntry> people);
    void setBoards(Boards boards);
    void setPets(std::map<Uuid, std::vector<ServerPet>> pets);
    void setPictures(std::map<QString, QImage> pictures);
    void setWorking(bool working);
    void setLoaded(bool loaded);

    CloudBackend& m_backend;
    const std::optional<FriendPictureCache> m_cache;
    const Clock& m_clock;
    std::vector<FriendEntry> m_people;
    Boards m_boards;
    std::map<Uuid, std::vector<ServerPet>> m_pets;
    std::map<QString, QImage> m_pictures;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    bool m_working = false;
    bool m_loaded = false;
    std::optional<Uuid> m_account;
    // The version shown, and the monotonic time of the last download and decode, per path.
    std::map<QString, QString> m_versions;
    std::map<QString, double> m_fetchedAt;
    std::set<QString> m_fetching;
    std::int64_t m_generation = 0;
    bool m_signedIn = false;
    std::shared_ptr<CacheRemovals> m_removals;
    // Declared last, so that it is destroyed, waiting for its work, first.
    QThreadPool m_pool;
};
