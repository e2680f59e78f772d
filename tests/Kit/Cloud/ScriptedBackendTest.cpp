/*
 * Checks the scripted backend that stands in for the cloud in tests: answers and failures queued
 * per operation, the log of calls, calls held back until released, and the session it keeps. Each
 * test sets up the script first, then makes a call inside a Started, which runs the task at once
 * and keeps its outcome. The event loop is not run here, so an outcome must be readable straight
 * after the call or the release that completes it.
 */
#include "tests/Kit/Cloud/ScriptedBackend.h"

#include "tests/Kit/Cloud/Started.h"

#include <gtest/gtest.h>

#include <memory>

using Op = ScriptedBackend::Op;

namespace {

const Uuid a = *Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e"));
const Uuid b = *Uuid::parse(std::string_view("7c9e6679-7425-40de-944b-e07fc1f90ae7"));

}   // namespace

TEST(ScriptedBackendTest, AnswersInTheOrderScriptedThenWithEmptyAnswers)
{
    ScriptedBackend backend;
    // Compared whole with the first answer below, so the pet has to come back with every field
    // unchanged.
    const ServerPet pet{a, ServerPet::Kind::photo, "Miso", Species::cat, true, std::nullopt, 5, std::nullopt};
    backend.answer<Op::pets>({pet});
    backend.fail(Op::pets, CloudError::Case::offline);

    // The order of these three calls matters: the first takes the scripted list, the second the
    // scripted failure, and the third finds the script used up and gets an empty list.
    const Started first(backend.pets());
    const Started second(backend.pets());
    const Started third(backend.pets());
    ASSERT_TRUE(first.done() && second.done() && third.done());
    EXPECT_EQ(first.value(), std::vector{pet});
    EXPECT_EQ(second.error(), CloudError(CloudError::Case::offline));
    EXPECT_EQ(third.value(), std::vector<ServerPet>{});

    // A profile has no natural empty value, so an unscripted call fails; a friend request falls
    // back to pending.
    const Started<Profile> unscripted(backend.profile());
    EXPECT_EQ(unscripted.error(), CloudError::server("unscripted"));
    const Started<FriendRequestOutcome> request(backend.sendFriendRequest("rue"));
    EXPECT_EQ(request.value(), FriendRequestOutcome::pending);
}

TEST(ScriptedBackendTest, RecordsEveryCallWithItsArguments)
{
    ScriptedBackend backend;
    // The row's owner is logged apart from the row: the id `a` is inside the object, the owner `b`
    // is the second argument.
    const Started<> insert(backend.insertPet(PetRow{a, b, "Miso", Species::dog, false, "b/a.png"}));
    const Started report(backend.reportPetting({a, b}, 30));
    const Started board(backend.leaderboard(Board::topPet, BoardScope::friends, 50));
    const Started<> active(backend.setActivePet(std::nullopt));
    const Started<> upload(backend.uploadPicture("\x89PNG", "b/a.png"));

    ASSERT_EQ(backend.calls().size(), 5u);
    EXPECT_EQ(backend.calls()[0].op, Op::insertPet);
    EXPECT_EQ(backend.calls()[0].arguments.dump(),
              R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"Miso","species":"dog","is_cutout":false,)"
              R"("image_path":"b/a.png"},"7C9E6679-7425-40DE-944B-E07FC1F90AE7"])");
    EXPECT_EQ(backend.calls()[1].arguments.dump(),
              R"([["0F8FAD5B-D9CB-469F-A165-70867728950E","7C9E6679-7425-40DE-944B-E07FC1F90AE7"],30])");
    EXPECT_EQ(backend.calls()[2].arguments.dump(), R"(["top_pet_level","friends",50])");
    EXPECT_EQ(backend.calls()[3].arguments.dump(), "[null]");
    // Asking by operation filters the log, so the upload is entry 0 here although it was the fifth
    // call.
    ASSERT_EQ(backend.calls(Op::uploadPicture).size(), 1u);
    EXPECT_EQ(backend.calls(Op::uploadPicture)[0].data, QByteArray("\x89PNG"));
    EXPECT_STREQ(Scripted::name(Op::respondToFriendRequest), "respondToFriendRequest");
}

TEST(ScriptedBackendTest, HeldCallsWaitForTheirRelease)
{
    ScriptedBackend backend;
    // One hold catches one call, so two are needed for both calls of friends().
    backend.hold(Op::friends);
    backend.hold(Op::friends);
    backend.hold(Op::deletePet);
    const Started first(backend.friends());
    const Started second(backend.friends());
    const Started<> deletion(backend.deletePet(a));
    EXPECT_EQ(backend.held(Op::friends), 2);
    EXPECT_FALSE(first.done() || second.done() || deletion.done());
    EXPECT_EQ(backend.calls().size(), 3u);   // recorded when made, not when answered

    const FriendEntry entry{b, "rue", FriendEntry::Status::incoming, std::nullopt};
    // Releases go to the oldest waiting call, leaving the second one pending.
    EXPECT_TRUE(backend.release<Op::friends>({entry}));
    EXPECT_EQ(first.value(), std::vector{entry});
    EXPECT_FALSE(second.done());
    EXPECT_TRUE(backend.releaseFailing(Op::friends, CloudError::Case::notSignedIn));
    EXPECT_EQ(second.error(), CloudError(CloudError::Case::notSignedIn));
    // Both held calls are answered by now, so there is nothing to release and the result is false.
    EXPECT_FALSE(backend.release<Op::friends>({}));
    EXPECT_TRUE(backend.release<Op::deletePet>({}));
    EXPECT_TRUE(deletion.value());
}

TEST(ScriptedBackendTest, KeepsTheSessionAsTheServiceWould)
{
    ScriptedBackend backend;
    const CloudSession session{a, "mia@example.com"};
    backend.answer<Op::verify>(session);
    const Started verified(backend.verify("mia@example.com", "123456"));
    EXPECT_EQ(verified.value(), session);
    EXPECT_EQ(backend.savedSession(), session);

    // The scripted failure must not reach the caller, and the session has to go all the same.
    backend.fail(Op::signOut, CloudError::Case::offline);
    const Started<> signOut(backend.signOut());
    EXPECT_TRUE(signOut.value());   // signing out never fails
    EXPECT_EQ(backend.savedSession(), std::nullopt);

    int ended = 0;
    backend.setSavedSession(session);
    // Registered after the sign-out above, so the count covers endSession() alone.
    backend.setOnSessionEnded([&ended] { ++ended; });
    backend.endSession();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(backend.savedSession(), std::nullopt);
}

TEST(ScriptedBackendTest, CallsStillHeldFailOfflineWhenTheBackendGoes)
{
    auto backend = std::make_unique<ScriptedBackend>();
    backend->hold(Op::verify);
    backend->hold(Op::downloadPicture);
    const Started verify(backend->verify("mia@example.com", "1"));
    const Started download(backend->downloadPicture("a/b.png"));
    // Destroying the backend completes the waiting tasks. Their outcomes stay readable because
    // each Started shares its state with its own coroutine, not with the backend.
    backend.reset();
    EXPECT_EQ(verify.error(), CloudError(CloudError::Case::offline));
    EXPECT_EQ(download.error(), CloudError(CloudError::Case::offline));
}
