#pragma once

// The backend over the hosted service: each operation is one call of the service's client (account
// deletion: the function call, then the local sign-out; inserting a pet: the insert, then at most
// one update), never retried, and every failure leaves as a CloudError after one classification.
// Database filters and storage paths carry ids in lower case, remote-function parameters in upper
// case. Storage paths are checked before any request: the friends' and leaderboard picture paths
// come from the service.

#include "Kit/Cloud/CloudBackend.h"
#include "Kit/Cloud/CloudConfig.h"
#include "Platform/HostedClient/HostedClient.h"

#include <memory>

class SupabaseBackend final : public CloudBackend {
public:
    // The keychain item's service name under which the session is kept.
    static constexpr const char* keychainService = "com.halvane.tessiv";

    // The session is read from the store from now on and kept there from then on.
    SupabaseBackend(const CloudConfig& config, Platform::SessionStore& store,
                    Platform::HostedClient::Options options = {});

    [[nodiscard]] std::optional<CloudSession> savedSession() const override;
    void whenSessionLoaded(std::function<void()> ready) override;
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
    [[nodiscard]] Uuid userID() const;
    // One remote function with its named parameters; the reply's body.
    QCoro::Task<QByteArray> rpc(const char* function, const nlohmann::ordered_json& parameters);

    std::function<void()> m_onSessionEnded;
    // Last, so that it goes first: calls still under way end before the rest of the backend.
    std::unique_ptr<Platform::HostedClient> m_client;
};
