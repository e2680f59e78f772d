#pragma once

// A backend for tests of the cloud models. Every operation answers from a script: each call takes
// the oldest step scripted for its operation, which answers a value, fails with a CloudError, or
// holds the call until the test releases it with a value or an error. An unscripted call succeeds
// with an empty answer where its result has one (nothing, an empty list or data, pending) and
// otherwise fails with server("unscripted"). Answered and released calls complete at once, inside
// the call or inside release(), so a test sees their effects on the next line. Every call is
// recorded with its arguments in their JSON forms. Calls still held when the backend is destroyed
// fail with offline.

#include "Kit/Cloud/CloudBackend.h"
#include "Kit/Cloud/CloudError.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <any>
#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace Scripted {

enum class Op {
    sendCode,
    verify,
    signOut,
    profile,
    claimUsername,
    deleteAccount,
    pets,
    insertPet,
    updatePet,
    deletePet,
    uploadPicture,
    removePicture,
    reportPetting,
    friends,
    sendFriendRequest,
    respondToFriendRequest,
    removeFriend,
    block,
    unblock,
    friendPets,
    leaderboard,
    reportUsername,
    setActivePet,
    downloadPicture,
};

[[nodiscard]] const char* name(Op op);

// The result of an operation that gives nothing (std::monostate cannot be a task's value).
struct Done {
    friend bool operator==(Done, Done) = default;
};

// What a successful call of each operation gives.
template <Op op>
struct Result {
    using type = Done;
};
template <> struct Result<Op::verify> { using type = CloudSession; };
template <> struct Result<Op::profile> { using type = Profile; };
template <> struct Result<Op::claimUsername> { using type = Profile; };
template <> struct Result<Op::pets> { using type = std::vector<ServerPet>; };
template <> struct Result<Op::reportPetting> { using type = std::vector<PettingResult>; };
template <> struct Result<Op::friends> { using type = std::vector<FriendEntry>; };
template <> struct Result<Op::sendFriendRequest> { using type = FriendRequestOutcome; };
template <> struct Result<Op::friendPets> { using type = std::vector<ServerPet>; };
template <> struct Result<Op::leaderboard> { using type = std::vector<BoardRow>; };
template <> struct Result<Op::downloadPicture> { using type = QByteArray; };

template <Op op>
using ValueOf = typename Result<op>::type;

}   // namespace Scripted

class ScriptedBackend final : public CloudBackend {
public:
    using Op = Scripted::Op;

    struct Call {
        Op op;
        // The arguments in order, each in its JSON form: texts, UUIDs in upper case, records as
        // they encode (insertPet adds the row's owner after the row), a list of UUIDs for
        // reportPetting, raw texts for the board and scope, null for an absent pet.
        nlohmann::ordered_json arguments;
        QByteArray data;   // the picture of uploadPicture
    };

    ScriptedBackend();
    ~ScriptedBackend() override;
    ScriptedBackend(const ScriptedBackend&) = delete;
    ScriptedBackend& operator=(const ScriptedBackend&) = delete;

    template <Op op>
    void answer(Scripted::ValueOf<op> value)
    {
        m_script[op].push_back(Step{Step::Kind::answer, std::any(std::move(value)), std::nullopt});
    }
    void fail(Op op, CloudError error);
    void hold(Op op);

    // Completes the oldest held call of op; false when none is held.
    template <Op op>
    bool release(Scripted::ValueOf<op> value)
    {
        return complete(op, std::any(std::move(value)), std::nullopt);
    }
    bool releaseFailing(Op op, CloudError error);
    [[nodiscard]] int held(Op op) const;

    [[nodiscard]] const std::vector<Call>& calls() const { return m_calls; }
    [[nodiscard]] std::vector<Call> calls(Op op) const;
    void clearCalls() { m_calls.clear(); }

    // The session savedSession() reports; verify() sets it, signOut() and deleteAccount() clear it.
    void setSavedSession(std::optional<CloudSession> session) { m_session = std::move(session); }
    // The service ending the session on its own: clears it and calls onSessionEnded.
    void endSession();

    [[nodiscard]] std::optional<CloudSession> savedSession() const override { return m_session; }
    [[nodiscard]] std::function<void()> onSessionEnded() const override { return m_onSessionEnded; }
    void setOnSessionEnded(std::function<void()> callback) override { m_onSessionEnded = std::move(callback); }

    QCoro::Task<> sendCode(QString to) override;
    QCoro::Task<CloudSession> verify(QString email, QString code) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<Profile> profile() override;
    QCoro::Task<Profile> claimUsername(QString username) override;
    QCoro::Task<> deleteAccount() override;
    QCoro::Task<std::vector<ServerPet>> pets() override;
    QCoro::Task<> insertPet(PetRow row) override;
    QCoro::Task<> updatePet(Uuid id, PetChanges changes) override;
    QCoro::Task<> deletePet(Uuid id) override;
    QCoro::Task<> uploadPicture(QByteArray data, QString to) override;
    QCoro::Task<> removePicture(QString at) override;
    QCoro::Task<std::vector<PettingResult>> reportPetting(std::vector<Uuid> petIDs, std::int64_t seconds) override;
    QCoro::Task<std::vector<FriendEntry>> friends() override;
    QCoro::Task<FriendRequestOutcome> sendFriendRequest(QString to) override;
    QCoro::Task<> respondToFriendRequest(Uuid from, bool accept) override;
    QCoro::Task<> removeFriend(Uuid userID) override;
    QCoro::Task<> block(Uuid userID) override;
    QCoro::Task<> unblock(Uuid userID) override;
    QCoro::Task<std::vector<ServerPet>> friendPets(Uuid friendID) override;
    QCoro::Task<std::vector<BoardRow>> leaderboard(Board board, BoardScope scope, std::int64_t maxRows) override;
    QCoro::Task<> reportUsername(QString username) override;
    QCoro::Task<> setActivePet(std::optional<Uuid> petID) override;
    QCoro::Task<QByteArray> downloadPicture(QString at) override;

private:
    struct Step {
        enum class Kind { answer, fail, hold };
        Kind kind;
        std::any value;
        std::optional<CloudError> error;
    };

    // The outcome of one call, shared between the call and release().
    struct Slot {
        bool filled = false;
        std::any value;   // empty: the unscripted answer
        std::optional<CloudError> error;
        std::coroutine_handle<> waiter;
    };

    // Points into a slot that the waiting coroutine keeps alive. Nothing owning: GCC 12 releases an
    // owning member of an aggregate built in a co_await expression once too often.
    struct Wait {
        Slot* slot;
        bool await_ready() const noexcept { return slot->filled; }
        void await_suspend(std::coroutine_handle<> handle) const noexcept { slot->waiter = handle; }
        void await_resume() const noexcept {}
    };

    // Records the call and takes its step; a held call's slot stays unfilled until released.
    std::shared_ptr<Slot> begin(Op op, nlohmann::ordered_json arguments, QByteArray data = {});
    bool complete(Op op, std::any value, std::optional<CloudError> error);

    template <Op op>
    static QCoro::Task<Scripted::ValueOf<op>> outcome(std::shared_ptr<Slot> slot)
    {
        using Value = Scripted::ValueOf<op>;
        if (!slot->filled)
            co_await Wait{slot.get()};
        if (slot->error)
            throw *slot->error;
        if (slot->value.has_value())
            co_return std::any_cast<Value>(std::move(slot->value));
        if constexpr (std::is_default_constructible_v<Value>)
            co_return Value{};
        else
            throw CloudError::server("unscripted");
    }

    std::map<Op, std::deque<Step>> m_script;
    std::deque<std::pair<Op, std::shared_ptr<Slot>>> m_held;
    std::vector<Call> m_calls;
    std::optional<CloudSession> m_session;
    std::function<void()> m_onSessionEnded;
    // Read by calls that resume after the backend is gone, so that they leave it alone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
