/*
 * Fills the place of a CloudBackend where there is no service, so callers need no separate path:
 * they find no saved session and get an ordinary failed task from nearly everything they await.
 * The only state is the session-ended callback, which can be set and read back.
 */
#pragma once

// The backend of a build that knows no server: never a session, and every operation but
// signOut() fails at once with notConfigured, without touching the network.

#include "Kit/Cloud/CloudBackend.h"

// whenSessionLoaded() is not overridden, so CloudBackend's own version answers it.
class UnconfiguredBackend final : public CloudBackend {
public:
    UnconfiguredBackend() = default;

    // Constant, so code that asks for a session first takes its signed-out path.
    [[nodiscard]] std::optional<CloudSession> savedSession() const override { return std::nullopt; }
    // Kept, never called.
    [[nodiscard]] std::function<void()> onSessionEnded() const override { return m_onSessionEnded; }
    void setOnSessionEnded(std::function<void()> callback) override { m_onSessionEnded = std::move(callback); }

    // A pure virtual operation added to CloudBackend needs a refusing override here too, or this
    // class can no longer be created.
    QCoro::Task<> sendCode(QString to) override;
    QCoro::Task<CloudSession> verify(QString email, QString code) override;
    // Completes normally, so a caller's sign-out needs no special case.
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
    std::function<void()> m_onSessionEnded;
};
