#pragma once

// A backend without a server for the demo's window pictures: it holds a saved session, answers
// the friend list, the four leaderboards, a friend's pets and one pet picture with fixed sample
// data, lets signing out succeed and fails everything else as offline. Every answer, a failure
// included, arrives on a later turn of the main event loop, as a server's would, so the models'
// tasks complete while the demo lets the loop run.

#include "Kit/Cloud/CloudBackend.h"

#include <array>
#include <string_view>

class Clock;

namespace DemoRenderer {

class SignedInBackend final : public CloudBackend {
public:
    // The sample users' names, each valid by the username rule and none the owner's "you".
    struct Names {
        static constexpr std::string_view firstFriend = "mochi_fan";
        static constexpr std::string_view secondFriend = "pixelpaws";
        static constexpr std::string_view asked = "oatmeal";         // asked the owner to be friends
        static constexpr std::string_view askedByOwner = "juniper";  // the owner asked them
        static constexpr std::string_view blocked = "loudmouth";
        static constexpr std::string_view topStranger = "catnap_queen";
        static constexpr std::array<std::string_view, 12> strangers{
            "whiskers", "bramble", "pawsome", "ginger_tom", "nimbus", "pebble",
            "marmalade", "sprocket", "velvet", "tofu_cat", "clover", "biscotti",
        };
    };
    static constexpr std::string_view ownName = "you";
    // Strangers fill the global weekly board down to this rank; the owner stands far below.
    static constexpr std::int64_t ownGlobalRank = 37;

    // "since" of the friend list counts back from the clock's time of each call.
    explicit SignedInBackend(const Clock& clock);

    // The identities of the two sample friends, fixed for the backend's life.
    [[nodiscard]] const Uuid& firstFriend() const { return m_firstFriend; }
    [[nodiscard]] const Uuid& secondFriend() const { return m_secondFriend; }

    [[nodiscard]] std::optional<CloudSession> savedSession() const override { return m_savedSession; }
    void setSavedSession(std::optional<CloudSession> session) { m_savedSession = std::move(session); }
    // Kept, never called.
    [[nodiscard]] std::function<void()> onSessionEnded() const override { return m_onSessionEnded; }
    void setOnSessionEnded(std::function<void()> callback) override { m_onSessionEnded = std::move(callback); }

    QCoro::Task<> sendCode(QString to) override;
    QCoro::Task<CloudSession> verify(QString email, QString code) override;
    // Succeeds and keeps the session: the demo stays signed in.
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
    // Two friends, an incoming and an outgoing request and a blocked user, in that order.
    QCoro::Task<std::vector<FriendEntry>> friends() override;
    QCoro::Task<FriendRequestOutcome> sendFriendRequest(QString to) override;
    QCoro::Task<> respondToFriendRequest(Uuid from, bool accept) override;
    QCoro::Task<> removeFriend(Uuid userID) override;
    QCoro::Task<> block(Uuid userID) override;
    QCoro::Task<> unblock(Uuid userID) override;
    // The same three pets for any friend, with pictures stored under the friend's lower-case id.
    QCoro::Task<std::vector<ServerPet>> friendPets(Uuid friendID) override;
    // maxRows is ignored: the sample boards are short.
    QCoro::Task<std::vector<BoardRow>> leaderboard(Board board, BoardScope scope, std::int64_t maxRows) override;
    QCoro::Task<> reportUsername(QString username) override;
    QCoro::Task<> setActivePet(std::optional<Uuid> petID) override;
    // The built-in pet's picture for a path ending in "biscuit.png"; offline for any other.
    QCoro::Task<QByteArray> downloadPicture(QString at) override;

private:
    [[nodiscard]] std::vector<BoardRow> rows(Board board, BoardScope scope) const;

    const Clock& m_clock;
    const Uuid m_firstFriend = Uuid::random();
    const Uuid m_secondFriend = Uuid::random();
    std::optional<CloudSession> m_savedSession;
    std::function<void()> m_onSessionEnded;
};

}   // namespace DemoRenderer
