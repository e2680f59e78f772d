/*
 * Plays the part of a signed-in cloud server with fixed sample data. The methods that have an
 * answer build it at the time of the call and hand it to later(), while the rest go through
 * offline(); both suspend on NextTurn, so the caller sees a reply or an exception only after the
 * main event loop has turned. The friend list and the leaderboards share the two friend ids, and
 * the owner's rows take their id from the saved session, which should therefore be set before a
 * board is asked for.
 */
#include "App/Demo/SignedInBackend.h"

#include "Kit/Clock.h"
#include "Kit/Cloud/CloudError.h"
#include "Kit/Pet/DefaultPet.h"
#include "Kit/Pet/LibraryFiles.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace {

// Suspends until a later turn of the main event loop, as a reply from a server would; without an
// application there is no loop to wait for, and the coroutine goes on at once.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    // Returning true leaves the coroutine suspended until the queued call resumes it on the
    // application's thread. Returning false, with no application or when the call could not be
    // queued, resumes it immediately.
    bool await_suspend(std::coroutine_handle<> handle) const
    {
        QCoreApplication* const app = QCoreApplication::instance();
        return app && QMetaObject::invokeMethod(app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// A next turn that ends in the failure of a network that is down.
template <class T>
struct OfflineTurn : NextTurn {
    // This hides the base's await_resume, so the exception is thrown inside the coroutine once it
    // resumes and reaches whoever awaits the task. The return type T is never produced; it gives
    // the co_await expression the type that co_return needs.
    [[noreturn]] T await_resume() const { throw CloudError(CloudError::Case::offline); }
};

template <class T>
QCoro::Task<T> offline()
{
    co_return co_await OfflineTurn<T>{};
}

// The return type, a task of void, is what selects T = void for this specialisation.
template <>
QCoro::Task<> offline()
{
    co_await OfflineTurn<void>{};
}

// The value is taken by copy or move so that it lives in the coroutine's frame across the
// suspension; a reference to the caller's temporary would dangle by the time it is returned.
template <class T>
QCoro::Task<T> later(T value)
{
    co_await NextTurn{};
    co_return value;
}

QString text(std::string_view s)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

using Names = DemoRenderer::SignedInBackend::Names;

// In seconds, the unit of Date arithmetic: 3 * day is 259200 seconds before now.
constexpr double day = 86400;

}   // namespace

namespace DemoRenderer {

SignedInBackend::SignedInBackend(const Clock& clock)
    : m_clock(clock)
{
}

QCoro::Task<> SignedInBackend::signOut()
{
    co_await NextTurn{};
}

QCoro::Task<std::vector<FriendEntry>> SignedInBackend::friends()
{
    const Date now = m_clock.now();
    using Status = FriendEntry::Status;
    // The first two ids are the backend's fixed ones, which the boards repeat. The other three are
    // drawn anew on each call, so those entries cannot be matched by id between two calls.
    return later(std::vector<FriendEntry>{
        {m_firstFriend, text(Names::firstFriend), Status::friends, now - 12 * day},
        {m_secondFriend, text(Names::secondFriend), Status::friends, now - 3 * day},
        {Uuid::random(), text(Names::asked), Status::incoming, now - 3600},
        {Uuid::random(), text(Names::askedByOwner), Status::outgoing, now - 2 * day},
        {Uuid::random(), text(Names::blocked), Status::blocked, now - 20 * day},
    });
}

QCoro::Task<std::vector<ServerPet>> SignedInBackend::friendPets(Uuid friendID)
{
    const QString owner = friendID.lower();
    using Kind = ServerPet::Kind;
    // The two photo pets carry a path and the built-in pet none. Of the paths, downloadPicture()
    // answers the one ending in "biscuit.png", and "noodle.png" fails as offline.
    return later(std::vector<ServerPet>{
        {Uuid::random(), Kind::photo, QStringLiteral("Biscuit"), Species::cat, true, owner + QStringLiteral("/biscuit.png"), 12100},
        {Uuid::random(), Kind::defaultPet, text(DefaultPet::name), Species::cat, true, std::nullopt, 640},
        {Uuid::random(), Kind::photo, QStringLiteral("Noodle"), Species::dog, true, owner + QStringLiteral("/noodle.png"), 150},
    });
}

QCoro::Task<std::vector<BoardRow>> SignedInBackend::leaderboard(Board board, BoardScope scope, std::int64_t)
{
    return later(rows(board, scope));
}

std::vector<BoardRow> SignedInBackend::rows(Board board, BoardScope scope) const
{
    // Without a saved session the owner's rows are still marked as the owner's but carry no user
    // id.
    const std::optional<Uuid> own = m_savedSession ? std::optional(m_savedSession->userID) : std::nullopt;
    const auto row = [](std::int64_t rank, std::optional<Uuid> userID, std::string_view name, bool isMe, std::int64_t xp) {
        BoardRow r;
        r.rank = rank;
        r.userID = userID;
        r.username = text(name);
        r.isMe = isMe;
        r.xp = xp;
        return r;
    };
    // Adds the pet's part to a finished row. The weekly boards go without it, so their rows name
    // no pet and set no level.
    const auto pet = [](BoardRow r, std::int64_t level, const char* name) {
        r.level = level;
        r.petID = Uuid::random();
        r.petName = QString::fromUtf8(name);
        return r;
    };

    if (board == Board::weeklyXP && scope == BoardScope::friends)
        return {row(1, m_firstFriend, Names::firstFriend, false, 2410), row(2, own, ownName, true, 1200),
                row(3, m_secondFriend, Names::secondFriend, false, 880)};
    if (board == Board::weeklyXP) {
        std::vector<BoardRow> rows{row(1, std::nullopt, Names::topStranger, false, 9800)};
        for (std::size_t i = 0; i < Names::strangers.size(); ++i) {
            const auto rank = std::int64_t(i) + 2;
            // XP falls by 640 a rank: rank 2 has 9800 - 640 = 9160, and the twelfth stranger, at
            // rank 13, has 9800 - 7680 = 2120. That stays above the owner's 1200 below; with
            // fourteen strangers the last would have 840 and the board would no longer descend.
            rows.push_back(row(rank, std::nullopt, Names::strangers[i], false, 9800 - 640 * (rank - 1)));
        }
        // The rank jumps from 13 to 37 here, with no rows between, so a row's position in the list
        // is not its rank.
        rows.push_back(row(ownGlobalRank, own, ownName, true, 1200));
        return rows;
    }
    // The first friend's pet has the same 12100 XP as "Biscuit" in friendPets(), so the two
    // answers agree; change them together.
    if (scope == BoardScope::friends)
        return {pet(row(1, m_firstFriend, Names::firstFriend, false, 12100), 12, "Biscuit"),
                pet(row(2, own, ownName, true, 2500), 6, "Dedur"),
                pet(row(3, m_secondFriend, Names::secondFriend, false, 900), 4, "Pudding")};
    // What remains is the global board that is not weekly. Its rows have a level but no user id
    // and no pet, and the owner is not on it.
    BoardRow top = row(1, std::nullopt, Names::topStranger, false, 90000);
    top.level = 30;
    BoardRow second = row(2, std::nullopt, Names::firstFriend, false, 12100);
    second.level = 12;
    return {top, second};
}

QCoro::Task<QByteArray> SignedInBackend::downloadPicture(QString at)
{
    // Only the end of the path is compared, so the friend's id in front of it does not matter.
    if (!at.endsWith(QStringLiteral("biscuit.png")))
        return offline<QByteArray>();
    const std::optional<QImage> picture = DefaultPet::image(400);
    const std::optional<QByteArray> png = picture ? LibraryFiles::pngData(*picture) : std::nullopt;
    // A built-in picture that cannot be drawn or encoded as PNG ends as offline too, so the caller
    // gets either a whole PNG or an exception.
    return png ? later(*png) : offline<QByteArray>();
}

// From here down the arguments are ignored and nothing is changed: each call fails with
// CloudError's offline case on a later turn.
QCoro::Task<> SignedInBackend::sendCode(QString) { return offline<void>(); }
QCoro::Task<CloudSession> SignedInBackend::verify(QString, QString) { return offline<CloudSession>(); }
QCoro::Task<Profile> SignedInBackend::profile() { return offline<Profile>(); }
QCoro::Task<Profile> SignedInBackend::claimUsername(QString) { return offline<Profile>(); }
QCoro::Task<> SignedInBackend::deleteAccount() { return offline<void>(); }
QCoro::Task<std::vector<ServerPet>> SignedInBackend::pets() { return offline<std::vector<ServerPet>>(); }
QCoro::Task<> SignedInBackend::insertPet(PetRow) { return offline<void>(); }
QCoro::Task<> SignedInBackend::updatePet(Uuid, PetChanges) { return offline<void>(); }
QCoro::Task<> SignedInBackend::deletePet(Uuid) { return offline<void>(); }
QCoro::Task<> SignedInBackend::uploadPicture(QByteArray, QString) { return offline<void>(); }
QCoro::Task<> SignedInBackend::removePicture(QString) { return offline<void>(); }
QCoro::Task<std::vector<PettingResult>> SignedInBackend::reportPetting(std::vector<Uuid>, std::int64_t)
{
    return offline<std::vector<PettingResult>>();
}
QCoro::Task<FriendRequestOutcome> SignedInBackend::sendFriendRequest(QString) { return offline<FriendRequestOutcome>(); }
QCoro::Task<> SignedInBackend::respondToFriendRequest(Uuid, bool) { return offline<void>(); }
QCoro::Task<> SignedInBackend::removeFriend(Uuid) { return offline<void>(); }
QCoro::Task<> SignedInBackend::block(Uuid) { return offline<void>(); }
QCoro::Task<> SignedInBackend::unblock(Uuid) { return offline<void>(); }
QCoro::Task<> SignedInBackend::reportUsername(QString) { return offline<void>(); }
QCoro::Task<> SignedInBackend::setActivePet(std::optional<Uuid>) { return offline<void>(); }

}   // namespace DemoRenderer
