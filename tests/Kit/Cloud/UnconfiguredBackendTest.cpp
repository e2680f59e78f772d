/*
 * Checks the backend that stands in when no cloud is set up, running each call's task through
 * Started and reading the outcome straight away. Signing out is the one call here that succeeds;
 * the calls of the second test must end in notConfigured before the caller gets control back. The
 * session-ended callback is merely stored, so the last test has to call it by hand to see it run.
 */
#include "Kit/Cloud/UnconfiguredBackend.h"

#include "tests/Kit/Cloud/Started.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const Uuid pet = *Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e"));

// Fails at once with notConfigured, with no event loop needed.
template <class T>
void expectRefused(QCoro::Task<T> task)
{
    // There is no waitDone() here on purpose: a task that suspended would still be unfinished at
    // the next line and fail the test. The error is compared after the ASSERT because an
    // unfinished task has none to show.
    const Started<T> started(std::move(task));
    ASSERT_TRUE(started.done());
    EXPECT_EQ(started.error(), CloudError(CloudError::Case::notConfigured));
}

}   // namespace

TEST(UnconfiguredBackendTest, NeverHasASessionAndSignsOutQuietly)
{
    UnconfiguredBackend backend;
    EXPECT_EQ(backend.savedSession(), std::nullopt);
    const Started<> signOut(backend.signOut());
    ASSERT_TRUE(signOut.done());
    EXPECT_TRUE(signOut.value());
    EXPECT_EQ(backend.savedSession(), std::nullopt);
}

TEST(UnconfiguredBackendTest, RefusesEveryOtherOperationAtOnce)
{
    // Several arguments are empty or meaningless, such as no pets and 0 seconds for reportPetting,
    // and still have to give notConfigured, not a complaint about the input.
    UnconfiguredBackend b;
    const PetRow row{pet, pet, "Miso", Species::cat, true, "a/b.png"};
    expectRefused(b.sendCode("a@b.c"));
    expectRefused(b.verify("a@b.c", "123456"));
    expectRefused(b.profile());
    expectRefused(b.claimUsername("mia"));
    expectRefused(b.deleteAccount());
    expectRefused(b.pets());
    expectRefused(b.insertPet(row));
    expectRefused(b.updatePet(pet, {}));
    expectRefused(b.deletePet(pet));
    expectRefused(b.uploadPicture("png", "a/b.png"));
    expectRefused(b.removePicture("a/b.png"));
    expectRefused(b.reportPetting({}, 0));
    expectRefused(b.friends());
    expectRefused(b.sendFriendRequest("rue"));
    expectRefused(b.respondToFriendRequest(pet, true));
    expectRefused(b.removeFriend(pet));
    expectRefused(b.block(pet));
    expectRefused(b.unblock(pet));
    expectRefused(b.friendPets(pet));
    expectRefused(b.leaderboard(Board::weeklyXP, BoardScope::global, 0));
    expectRefused(b.reportUsername("rue"));
    expectRefused(b.setActivePet(std::nullopt));
    expectRefused(b.downloadPicture("a/b.png"));
}

TEST(UnconfiguredBackendTest, KeepsTheSessionEndedCallbackWithoutCallingIt)
{
    UnconfiguredBackend backend;
    EXPECT_FALSE(backend.onSessionEnded());
    int calls = 0;
    backend.setOnSessionEnded([&calls] { ++calls; });
    ASSERT_TRUE(backend.onSessionEnded());
    backend.onSessionEnded()();
    EXPECT_EQ(calls, 1);
    // The count stays at the 1 from the direct call above, so signing out does not report an ended
    // session.
    const Started<> signOut(backend.signOut());
    EXPECT_EQ(calls, 1);
    backend.setOnSessionEnded(nullptr);
    EXPECT_FALSE(backend.onSessionEnded());
}
