/*
 * Runs the cloud operations of a test backend as coroutines over one shared path. Each operation
 * turns its arguments into a JSON list and hands them to begin(), which records the call, takes
 * the next step from that operation's queue and returns a slot. outcome() then reads the slot, or
 * suspends on it until complete() fills it and resumes the waiter. A test therefore has to queue a
 * step before the call that should take it, and can release a call only after it has been made and
 * held.
 */
#include "tests/Kit/Cloud/ScriptedBackend.h"

#include "Kit/Cloud/CloudJson.h"

#include <algorithm>
#include <array>

namespace Scripted {

// The enum value is the index, so the list must keep the order of Op: signOut has value 2 and
// reads names[2]. A new operation goes in the same place in both.
const char* name(Op op)
{
    static constexpr std::array names{
        "sendCode", "verify", "signOut", "profile", "claimUsername", "deleteAccount", "pets", "insertPet",
        "updatePet", "deletePet", "uploadPicture", "removePicture", "reportPetting", "friends",
        "sendFriendRequest", "respondToFriendRequest", "removeFriend", "block", "unblock", "friendPets",
        "leaderboard", "reportUsername", "setActivePet", "downloadPicture",
    };
    return names[static_cast<std::size_t>(op)];
}

}   // namespace Scripted

namespace {

using Json = nlohmann::ordered_json;

Json text(const QString& s)
{
    return s.toStdString();
}

Json id(const Uuid& u)
{
    return u.upperString();
}

// Built outside the coroutines: GCC 12 miscompiles braced lists inside a co_await expression.
template <class... Values>
Json args(Values&&... values)
{
    // Starting from an explicit array makes a call without arguments record [] instead of null.
    // The fold appends from left to right, so positions match the argument order, and an argument
    // that is itself a list stays one nested element.
    Json list = Json::array();
    (list.push_back(Json(std::forward<Values>(values))), ...);
    return list;
}

}   // namespace

ScriptedBackend::ScriptedBackend() = default;

// The flag is cleared before any waiter resumes, so that verify(), signOut() and deleteAccount()
// leave m_session alone while they unwind.
ScriptedBackend::~ScriptedBackend()
{
    *m_alive = false;
    // Completing the operation of the front entry removes that very entry, so held calls fail in
    // the order they were made, across operations.
    while (!m_held.empty())
        complete(m_held.front().first, {}, CloudError(CloudError::Case::offline));
}

// Steps queue per operation: fail() and then hold() on one operation make its first call throw and
// its second wait, whatever other operations are called between them.
void ScriptedBackend::fail(Op op, CloudError error)
{
    m_script[op].push_back(Step{Step::Kind::fail, {}, std::move(error)});
}

void ScriptedBackend::hold(Op op)
{
    m_script[op].push_back(Step{Step::Kind::hold, {}, std::nullopt});
}

bool ScriptedBackend::releaseFailing(Op op, CloudError error)
{
    return complete(op, {}, std::move(error));
}

int ScriptedBackend::held(Op op) const
{
    return static_cast<int>(std::count_if(m_held.begin(), m_held.end(), [op](const auto& h) { return h.first == op; }));
}

// Returns copies, so the result outlives clearCalls() and later calls, unlike the reference from
// the overload without a parameter.
std::vector<ScriptedBackend::Call> ScriptedBackend::calls(Op op) const
{
    std::vector<Call> matching;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(matching), [op](const Call& c) { return c.op == op; });
    return matching;
}

void ScriptedBackend::endSession()
{
    // Cleared before the callback, which therefore already sees no saved session.
    m_session.reset();
    if (m_onSessionEnded)
        m_onSessionEnded();
}

std::shared_ptr<ScriptedBackend::Slot> ScriptedBackend::begin(Op op, nlohmann::ordered_json arguments, QByteArray data)
{
    // Recorded before the script is consulted, so held and failing calls are listed too.
    m_calls.push_back(Call{op, std::move(arguments), std::move(data)});
    auto slot = std::make_shared<Slot>();
    std::deque<Step>& steps = m_script[op];
    if (steps.empty()) {
        // Filled with neither value nor error, which outcome() takes as unscripted.
        slot->filled = true;
        return slot;
    }
    Step step = std::move(steps.front());
    steps.pop_front();
    if (step.kind == Step::Kind::hold) {
        // The queue and the waiting coroutine share the slot, so complete() can fill it later.
        m_held.emplace_back(op, slot);
        return slot;
    }
    slot->filled = true;
    slot->value = std::move(step.value);
    slot->error = std::move(step.error);
    return slot;
}

bool ScriptedBackend::complete(Op op, std::any value, std::optional<CloudError> error)
{
    const auto it = std::find_if(m_held.begin(), m_held.end(), [op](const auto& h) { return h.first == op; });
    if (it == m_held.end())
        return false;
    // Keeps the slot alive once its queue entry is erased.
    const std::shared_ptr<Slot> slot = it->second;
    // Erased before resuming, because the resumed code may make or release calls and so change
    // m_held.
    m_held.erase(it);
    slot->filled = true;
    slot->value = std::move(value);
    slot->error = std::move(error);
    // The waiter runs inside this call until it finishes or suspends again. No member is touched
    // afterwards.
    if (slot->waiter)
        std::exchange(slot->waiter, nullptr).resume();
    return true;
}

QCoro::Task<> ScriptedBackend::sendCode(QString to)
{
    co_await outcome<Op::sendCode>(begin(Op::sendCode, args(text(to))));
}

// The session is saved only on success; a failure is thrown from the co_await and leaves the old
// one.
QCoro::Task<CloudSession> ScriptedBackend::verify(QString email, QString code)
{
    // The coroutine owns its own reference to the flag, since the backend may be gone when it
    // resumes.
    const std::shared_ptr<bool> alive = m_alive;
    CloudSession session = co_await outcome<Op::verify>(begin(Op::verify, args(text(email), text(code))));
    if (*alive)
        m_session = session;
    co_return session;
}

QCoro::Task<> ScriptedBackend::signOut()
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await outcome<Op::signOut>(begin(Op::signOut, args()));
    } catch (const CloudError&) {
        // Signing out never fails; a scripted failure only shows that the service refused.
    }
    // Reached after success and failure alike, so a refused sign-out still clears the session.
    if (*alive)
        m_session.reset();
}

QCoro::Task<Profile> ScriptedBackend::profile()
{
    co_return co_await outcome<Op::profile>(begin(Op::profile, args()));
}

QCoro::Task<Profile> ScriptedBackend::claimUsername(QString username)
{
    co_return co_await outcome<Op::claimUsername>(begin(Op::claimUsername, args(text(username))));
}

QCoro::Task<> ScriptedBackend::deleteAccount()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Unlike in signOut(), an error leaves here, and the session stays.
    co_await outcome<Op::deleteAccount>(begin(Op::deleteAccount, args()));
    if (*alive)
        m_session.reset();
}

QCoro::Task<std::vector<ServerPet>> ScriptedBackend::pets()
{
    co_return co_await outcome<Op::pets>(begin(Op::pets, args()));
}

QCoro::Task<> ScriptedBackend::insertPet(PetRow row)
{
    co_await outcome<Op::insertPet>(begin(Op::insertPet, args(row.toJson(), id(row.ownerID))));
}

QCoro::Task<> ScriptedBackend::updatePet(Uuid petID, PetChanges changes)
{
    co_await outcome<Op::updatePet>(begin(Op::updatePet, args(id(petID), changes.toJson())));
}

QCoro::Task<> ScriptedBackend::deletePet(Uuid petID)
{
    co_await outcome<Op::deletePet>(begin(Op::deletePet, args(id(petID))));
}

QCoro::Task<> ScriptedBackend::uploadPicture(QByteArray data, QString to)
{
    // The picture goes into Call::data; only its destination is in the JSON arguments.
    co_await outcome<Op::uploadPicture>(begin(Op::uploadPicture, args(text(to)), std::move(data)));
}

QCoro::Task<> ScriptedBackend::removePicture(QString at)
{
    co_await outcome<Op::removePicture>(begin(Op::removePicture, args(text(at))));
}

QCoro::Task<std::vector<PettingResult>> ScriptedBackend::reportPetting(std::vector<Uuid> petIDs, std::int64_t seconds)
{
    // Two pets and 30 seconds are recorded as [[first, second], 30], and no pets as [[], 30].
    Json ids = Json::array();
    for (const Uuid& petID : petIDs)
        ids.push_back(id(petID));
    co_return co_await outcome<Op::reportPetting>(begin(Op::reportPetting, args(ids, seconds)));
}

QCoro::Task<std::vector<FriendEntry>> ScriptedBackend::friends()
{
    co_return co_await outcome<Op::friends>(begin(Op::friends, args()));
}

QCoro::Task<FriendRequestOutcome> ScriptedBackend::sendFriendRequest(QString to)
{
    co_return co_await outcome<Op::sendFriendRequest>(begin(Op::sendFriendRequest, args(text(to))));
}

QCoro::Task<> ScriptedBackend::respondToFriendRequest(Uuid from, bool accept)
{
    co_await outcome<Op::respondToFriendRequest>(begin(Op::respondToFriendRequest, args(id(from), accept)));
}

QCoro::Task<> ScriptedBackend::removeFriend(Uuid userID)
{
    co_await outcome<Op::removeFriend>(begin(Op::removeFriend, args(id(userID))));
}

QCoro::Task<> ScriptedBackend::block(Uuid userID)
{
    co_await outcome<Op::block>(begin(Op::block, args(id(userID))));
}

QCoro::Task<> ScriptedBackend::unblock(Uuid userID)
{
    co_await outcome<Op::unblock>(begin(Op::unblock, args(id(userID))));
}

QCoro::Task<std::vector<ServerPet>> ScriptedBackend::friendPets(Uuid friendID)
{
    co_return co_await outcome<Op::friendPets>(begin(Op::friendPets, args(id(friendID))));
}

QCoro::Task<std::vector<BoardRow>> ScriptedBackend::leaderboard(Board board, BoardScope scope, std::int64_t maxRows)
{
    co_return co_await outcome<Op::leaderboard>(
        begin(Op::leaderboard, args(CloudJson::raw(board), CloudJson::raw(scope), maxRows)));
}

QCoro::Task<> ScriptedBackend::reportUsername(QString username)
{
    co_await outcome<Op::reportUsername>(begin(Op::reportUsername, args(text(username))));
}

// An absent pet is recorded as [null], so the argument keeps its position.
QCoro::Task<> ScriptedBackend::setActivePet(std::optional<Uuid> petID)
{
    // Built before the co_await: GCC 12 destroys a conditional's temporary there twice.
    Json pet = petID ? id(*petID) : Json(nullptr);
    co_await outcome<Op::setActivePet>(begin(Op::setActivePet, args(std::move(pet))));
}

QCoro::Task<QByteArray> ScriptedBackend::downloadPicture(QString at)
{
    co_return co_await outcome<Op::downloadPicture>(begin(Op::downloadPicture, args(text(at))));
}
