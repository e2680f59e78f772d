/*
 * Answers every operation defined here but signOut() with a task that fails with notConfigured.
 * The operations are plain functions that hand back the task made by notConfigured<T>(), a
 * coroutine that awaits a Refusal. The exception is thrown inside that coroutine, so it is stored
 * in the task and reaches the caller at co_await, not at the call. Arguments are ignored.
 */
#include "Kit/Cloud/UnconfiguredBackend.h"

#include "Kit/Cloud/CloudError.h"

#include <coroutine>

namespace {

// Ready at once and throws when resumed, so that a task fails with its first step.
template <class T>
struct Refusal {
    // True means that the coroutine does not suspend here, so await_suspend() is never called and
    // needs no body.
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    // Never returns, so no T is made and T needs no default value.
    [[noreturn]] T await_resume() const { throw CloudError(CloudError::Case::notConfigured); }
};

// The co_await makes this a coroutine; a throw in an ordinary function would leave at the call
// itself.
template <class T>
QCoro::Task<T> notConfigured()
{
    co_return co_await Refusal<T>{};
}

// T is deduced as void from the return type, since Task<> stands for Task<void>.
template <>
QCoro::Task<> notConfigured()
{
    co_await Refusal<void>{};
}

}   // namespace

QCoro::Task<> UnconfiguredBackend::signOut()
{
    // There is no session to end, so this succeeds; the co_return makes it a coroutine that
    // finishes at once.
    co_return;
}

QCoro::Task<> UnconfiguredBackend::sendCode(QString) { return notConfigured<void>(); }
QCoro::Task<CloudSession> UnconfiguredBackend::verify(QString, QString) { return notConfigured<CloudSession>(); }
QCoro::Task<Profile> UnconfiguredBackend::profile() { return notConfigured<Profile>(); }
QCoro::Task<Profile> UnconfiguredBackend::claimUsername(QString) { return notConfigured<Profile>(); }
QCoro::Task<> UnconfiguredBackend::deleteAccount() { return notConfigured<void>(); }
QCoro::Task<std::vector<ServerPet>> UnconfiguredBackend::pets() { return notConfigured<std::vector<ServerPet>>(); }
QCoro::Task<> UnconfiguredBackend::insertPet(PetRow) { return notConfigured<void>(); }
QCoro::Task<> UnconfiguredBackend::updatePet(Uuid, PetChanges) { return notConfigured<void>(); }
QCoro::Task<> UnconfiguredBackend::deletePet(Uuid) { return notConfigured<void>(); }
QCoro::Task<> UnconfiguredBackend::uploadPicture(QByteArray, QString) { return notConfigured<void>(); }
QCoro::Task<> UnconfiguredBackend::removePicture(QString) { return notConfigured<void>(); }
QCoro::Task<std::vector<PettingResult>> UnconfiguredBackend::reportPetting(std::vector<Uuid>, std::int64_t)
{
    return notConfigured<std::vector<PettingResult>>();
}
QCoro::Task<std::vector<FriendEntry>> UnconfiguredBackend::friends() { return notConfigured<std::vector<FriendEntry>>(); }
QCoro::Task<FriendRequestOutcome> UnconfiguredBackend::sendFriendRequest(QString)
{
    return notConfigured<FriendRequestOutcome>();
}
QCoro::Task<> UnconfiguredBackend::respondToFriendRequest(Uuid, bool) { return notConfigured<void>(); }
QCoro::Task<> UnconfiguredBackend::removeFriend(Uuid) { return notConfigured<void>(); }
QCoro::Task<> UnconfiguredBackend::block(Uuid) { return notConfigured<void>(); }
QCoro::Task<> UnconfiguredBackend::unblock(Uuid) { return notConfigured<void>(); }
QCoro::Task<std::vector<ServerPet>> UnconfiguredBackend::friendPets(Uuid) { return notConfigured<std::vector<ServerPet>>(); }
QCoro::Task<std::vector<BoardRow>> UnconfiguredBackend::leaderboard(Board, BoardScope, std::int64_t)
{
    return notConfigured<std::vector<BoardRow>>();
}
QCoro::Task<> UnconfiguredBackend::reportUsername(QString) { return notConfigured<void>(); }
QCoro::Task<> UnconfiguredBackend::setActivePet(std::optional<Uuid>) { return notConfigured<void>(); }
QCoro::Task<QByteArray> UnconfiguredBackend::downloadPicture(QString) { return notConfigured<QByteArray>(); }
