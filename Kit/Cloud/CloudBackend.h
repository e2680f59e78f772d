#pragma once

// The one interface between the application and the hosted service. Used on the main thread
// only; operations run there and may overlap. Every operation that can fail fails by throwing a
// CloudError and nothing else; lists keep the service's order.

#include "Kit/Cloud/Board.h"
#include "Kit/Cloud/BoardRow.h"
#include "Kit/Cloud/CloudSession.h"
#include "Kit/Cloud/FriendEntry.h"
#include "Kit/Cloud/FriendRequestOutcome.h"
#include "Kit/Cloud/PetChanges.h"
#include "Kit/Cloud/PetRow.h"
#include "Kit/Cloud/PettingResult.h"
#include "Kit/Cloud/Profile.h"
#include "Kit/Cloud/ServerPet.h"
#include "Kit/Uuid.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CloudBackend {
public:
    virtual ~CloudBackend() = default;

    // The session held right now, read without asking the service; absent when nobody is signed in.
    [[nodiscard]] virtual std::optional<CloudSession> savedSession() const = 0;
    // Calls ready on the main thread once savedSession() holds what the last run kept: at once,
    // unless the backend is still reading it from where it keeps it (within that read's timeout).
    virtual void whenSessionLoaded(std::function<void()> ready) { ready(); }
    // Called on the main thread when the service ends the session on its own.
    [[nodiscard]] virtual std::function<void()> onSessionEnded() const = 0;
    virtual void setOnSessionEnded(std::function<void()> callback) = 0;

    // E-mails a one-time code, creating the user when the address is new.
    virtual QCoro::Task<> sendCode(QString to) = 0;
    // From then on savedSession() holds the session.
    virtual QCoro::Task<CloudSession> verify(QString email, QString code) = 0;
    // Ends the session on this device; never fails.
    virtual QCoro::Task<> signOut() = 0;
    virtual QCoro::Task<Profile> profile() = 0;
    virtual QCoro::Task<Profile> claimUsername(QString username) = 0;
    // Deletes the account on the service, then ends the session here.
    virtual QCoro::Task<> deleteAccount() = 0;

    virtual QCoro::Task<std::vector<ServerPet>> pets() = 0;
    // The row exists afterwards, also when an earlier attempt already created it.
    virtual QCoro::Task<> insertPet(PetRow row) = 0;
    virtual QCoro::Task<> updatePet(Uuid id, PetChanges changes) = 0;
    virtual QCoro::Task<> deletePet(Uuid id) = 0;
    // Stores PNG bytes at a storage path, replacing what was there.
    virtual QCoro::Task<> uploadPicture(QByteArray data, QString to) = 0;
    virtual QCoro::Task<> removePicture(QString at) = 0;
    // One result for each pet the service credited.
    virtual QCoro::Task<std::vector<PettingResult>> reportPetting(std::vector<Uuid> petIDs, std::int64_t seconds) = 0;

    virtual QCoro::Task<std::vector<FriendEntry>> friends() = 0;
    virtual QCoro::Task<FriendRequestOutcome> sendFriendRequest(QString to) = 0;
    virtual QCoro::Task<> respondToFriendRequest(Uuid from, bool accept) = 0;
    virtual QCoro::Task<> removeFriend(Uuid userID) = 0;
    virtual QCoro::Task<> block(Uuid userID) = 0;
    virtual QCoro::Task<> unblock(Uuid userID) = 0;
    virtual QCoro::Task<std::vector<ServerPet>> friendPets(Uuid friendID) = 0;
    // At most maxRows rows, as the service cuts them.
    virtual QCoro::Task<std::vector<BoardRow>> leaderboard(Board board, BoardScope scope, std::int64_t maxRows) = 0;
    virtual QCoro::Task<> reportUsername(QString username) = 0;
    // Absent when no server pet is on screen.
    virtual QCoro::Task<> setActivePet(std::optional<Uuid> petID) = 0;
    virtual QCoro::Task<QByteArray> downloadPicture(QString at) = 0;
};
