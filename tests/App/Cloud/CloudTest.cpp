/*
 * Checks how Cloud turns account states into steps for the pet, the windows, the XP reporter, the
 * sync and the friends. A scripted backend supplies the server's answers and a fake host records
 * every window call, so one list shows the order of the steps. State changes are followed on a
 * later turn of the event loop, so a test scripts its answers, acts, lets things settle and only
 * then looks. The pet model belongs to the fixture and outlives the coordinator, which one test
 * relies on.
 */
#include "App/Cloud/Cloud.h"

#include "App/Cloud/CloudHost.h"
#include "Kit/Cloud/CloudError.h"
#include "Kit/Cloud/Friends.h"
#include "Kit/Cloud/PetSync.h"
#include "Kit/Cloud/XPReporter.h"
#include "Kit/Sensor/LightSensor.h"
#include "tests/App/Pet/PetModelFixture.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/Kit/Cloud/Started.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using Op = ScriptedBackend::Op;
using State = Account::State;

namespace {

const Uuid me = *Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e"));
const Uuid defaultPet = *Uuid::parse(std::string_view("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
const QString address = QStringLiteral("rue@example.com");
const CloudSession session{me, address};

// The username decides where the account goes: with one it is signed in, and with nullopt it stops
// at needsUsername until a name is claimed.
Profile profile(std::optional<QString> username)
{
    return Profile{me, std::move(username), 3, false};
}

// Records each window call with what the pet looked like at that moment, so that the order of
// the coordinator's steps shows.
struct FakeHost : CloudHost {
    // The flags are read when the call is made, so they tell which steps had already been taken by
    // then.
    struct Call {
        std::string name;
        bool petRunning;
        bool reporting;
        bool owned;
    };
    std::vector<Call> calls;
    // Stands in until the fixture sets its own snapshot; this one knows no pet and reports every
    // flag as false.
    std::function<Call(std::string)> snapshot = [](std::string name) { return Call{std::move(name), false, false, false}; };

    void showSignIn(Account&) override { calls.push_back(snapshot("showSignIn")); }
    void closeSignIn() override { calls.push_back(snapshot("closeSignIn")); }
    void showGuideOnce() override { calls.push_back(snapshot("showGuideOnce")); }
    void closeGuide() override { calls.push_back(snapshot("closeGuide")); }
    void closeSettings() override { calls.push_back(snapshot("closeSettings")); }
    void showPet() override { calls.push_back(snapshot("showPet")); }
    void hidePet() override { calls.push_back(snapshot("hidePet")); }

    [[nodiscard]] std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            out.push_back(c.name);
        return out;
    }
    [[nodiscard]] int count(const std::string& name) const
    {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; }));
    }
};

// The cloud is declared last, so it goes before the model and the host that it works on.
struct CloudTest : testing::Test {
    PetModelFixture fixture;
    FakeHost host;
    // Set when Cloud asks for its backend and owned by that Cloud, so it is null before make() and
    // must not be used after cloud.reset().
    ScriptedBackend* backend = nullptr;
    std::unique_ptr<Cloud> cloud;

    CloudTest()
    {
        fixture.make();
        host.snapshot = [this](std::string name) {
            // The check for cloud covers host calls made while make() is still constructing it,
            // when the pointer isn't set yet.
            return FakeHost::Call{std::move(name), fixture.model->isStarted(), cloud && cloud->xp().isEnabled(),
                                  fixture.model->store().owner().has_value()};
        };
    }

    // Builds the coordinator without starting it, so a test can first script a saved session and
    // answers. Without a configuration the factory below isn't called and backend stays null.
    Cloud& make(bool configured = true)
    {
        cloud = std::make_unique<Cloud>(
            *fixture.model, configured ? std::optional(CloudConfig{QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("key")}) : std::nullopt,
            Cloud::Services{fixture.defaults, fixture.clock, std::nullopt,
                            [this](const CloudConfig&) {
                                auto made = std::make_unique<ScriptedBackend>();
                                // The pointer is taken before ownership moves to the coordinator;
                                // afterwards made is empty.
                                backend = made.get();
                                return std::unique_ptr<CloudBackend>(std::move(made));
                            }},
            host);
        return *cloud;
    }

    // Launched with a saved session whose profile has a username; the pet runs.
    Cloud& restored()
    {
        Cloud& c = make();
        // The session and the answers must be in place before start(), which looks for a saved
        // session at once.
        backend->setSavedSession(session);
        backend->answer<Op::profile>(profile(QStringLiteral("rue")));
        // This pet gives the sync something to report petting for; the test of gains finds its id
        // among the reportable ones.
        backend->answer<Op::pets>({ServerPet{defaultPet, ServerPet::Kind::defaultPet, QStringLiteral("Dedur"), Species::cat, false, std::nullopt, 40}});
        c.start();
        PetModelFixture::settle();
        EXPECT_EQ(c.account().state(), State::signedIn());
        return c;
    }

    void signOut()
    {
        const Started<> out(cloud->account().signOut());
        PetModelFixture::settle();
        ASSERT_EQ(cloud->account().state(), State::signedOut());
    }

    // Through the sign-in window's road: address, code, profile with the given username.
    void signIn(std::optional<QString> username)
    {
        Account& account = cloud->account();
        const Started<> sent(account.sendCode(address));
        // Verifying goes straight on to load the profile, so both answers are scripted before the
        // call.
        backend->answer<Op::verify>(session);
        backend->answer<Op::profile>(profile(std::move(username)));
        const Started<> verified(account.verify(QStringLiteral("123456")));
        PetModelFixture::settle();
    }
};

}   // namespace

TEST_F(CloudTest, ARestoredSessionStartsThePetOnceAndWithoutTheGuide)
{
    Cloud& c = make();
    EXPECT_FALSE(c.xp().isEnabled());   // off until signed in
    EXPECT_FALSE(c.account().error());
    backend->setSavedSession(session);
    backend->answer<Op::profile>(profile(QStringLiteral("rue")));
    c.start();
    EXPECT_TRUE(host.calls.empty());   // followed a turn later
    PetModelFixture::settle();

    // Signed in at restore and again when the profile arrived: followed once.
    EXPECT_EQ(host.names(), (std::vector<std::string>{"closeSignIn", "showPet"}));
    // The second call is showPet: by then the library has its owner and the pet runs, while XP
    // reporting is turned on only after it.
    EXPECT_TRUE(host.calls[1].owned && host.calls[1].petRunning && !host.calls[1].reporting);   // the panel after the start
    EXPECT_TRUE(fixture.model->isStarted());
    EXPECT_TRUE(c.xp().isEnabled());
    EXPECT_EQ(fixture.model->store().owner(), me);
    EXPECT_EQ(c.friends().account(), me);
    EXPECT_EQ(c.sync().owner(), me);
    EXPECT_EQ(backend->calls(Op::friends).size(), 1u);   // the refresh
    ASSERT_NE(c.heartbeat(), nullptr);
    EXPECT_TRUE(c.heartbeat()->isActive());
    EXPECT_EQ(c.heartbeat()->intervalAsDuration(), Cloud::heartbeatInterval);
}

TEST_F(CloudTest, SigningOutStopsEverythingInOrderAndKeepsWhatIsStored)
{
    Cloud& c = restored();
    const Uuid pet = fixture.model->store().add(QImage(8, 8, QImage::Format_ARGB32_Premultiplied), QStringLiteral("Rue"), false, Species::cat).id;
    // Stored values are kept under the account's id in upper case, which is why they can stay
    // after signing out without belonging to the next account.
    const QString usernameKey = QString(Account::usernameKeyPrefix) + me.upper();
    const QString petsKey = QString::fromLatin1(PetSync::petsKeyPrefix) + me.upper();
    ASSERT_TRUE(fixture.defaults.contains(usernameKey));
    ASSERT_TRUE(fixture.defaults.contains(petsKey));
    // The calls from the restore are dropped, so the list below holds the sign-out's steps alone.
    host.calls.clear();

    signOut();
    ASSERT_EQ(host.names(), (std::vector<std::string>{"closeGuide", "hidePet", "closeSettings", "showSignIn"}));
    // The panel goes before the pet stops; the settings close once the reporter is off and the
    // library has no owner.
    EXPECT_TRUE(host.calls[1].petRunning);
    // The third call is closeSettings, and all that was running or owned has to be gone before it.
    EXPECT_FALSE(host.calls[2].petRunning || host.calls[2].reporting || host.calls[2].owned);
    EXPECT_FALSE(fixture.model->isStarted());
    EXPECT_FALSE(c.xp().isEnabled());
    EXPECT_FALSE(c.sync().owner());
    EXPECT_FALSE(c.friends().signedIn());
    EXPECT_FALSE(fixture.model->store().owner());
    // The pet's own folder stays on disk; only the library's owner is cleared.
    EXPECT_TRUE(std::filesystem::exists(fixture.root / "pets" / pet.upper().toStdString()));
    EXPECT_TRUE(fixture.defaults.contains(usernameKey));
    EXPECT_TRUE(fixture.defaults.contains(petsKey));
}

TEST_F(CloudTest, TheGuideIsOfferedOnlyAfterASignInOfThisRun)
{
    Cloud& c = make();
    c.start();
    PetModelFixture::settle();
    // Starting without a session runs the full stop steps, although nothing was running, and ends
    // with the sign-in window.
    EXPECT_EQ(host.names(), (std::vector<std::string>{"closeGuide", "hidePet", "closeSettings", "showSignIn"}));
    EXPECT_FALSE(fixture.model->isStarted());
    host.calls.clear();

    signIn(QStringLiteral("rue"));
    // Code sent (the stop steps again), then signed in with the guide.
    EXPECT_EQ(host.names(), (std::vector<std::string>{"closeGuide", "hidePet", "closeSettings", "showSignIn", "closeSignIn",
                                                      "showPet", "showGuideOnce"}));
    EXPECT_TRUE(fixture.model->isStarted());

    // A username to claim first: the guide waits for the signed-in state after it.
    signOut();
    host.calls.clear();
    signIn(std::nullopt);
    EXPECT_EQ(c.account().state(), State::needsUsername());
    // With the code verified but no username yet, the sign-in isn't complete, so neither the guide
    // nor the pet may appear.
    EXPECT_EQ(host.count("showGuideOnce"), 0);
    EXPECT_EQ(host.count("showPet"), 0);
    backend->answer<Op::claimUsername>(profile(QStringLiteral("rue")));
    const Started<bool> claimed(c.account().claim(QStringLiteral("rue")));
    PetModelFixture::settle();
    // The claim completes the same sign-in, so the guide is still due and is shown exactly once.
    EXPECT_EQ(host.count("showGuideOnce"), 1);
}

TEST_F(CloudTest, AProfileWithoutUsernameStopsThePetAndSigningOutRunsTheStopAgain)
{
    Cloud& c = make();
    backend->setSavedSession(session);
    backend->answer<Op::profile>(profile(std::nullopt));
    c.start();
    PetModelFixture::settle();
    ASSERT_EQ(c.account().state(), State::needsUsername());
    // Restored signed in, then the profile asked for a username.
    EXPECT_EQ(host.names(), (std::vector<std::string>{"closeSignIn", "showPet", "closeGuide", "hidePet", "closeSettings", "showSignIn"}));
    // The pet had been started for the restored session and has to stop again when the profile
    // turns out to lack a username.
    EXPECT_FALSE(fixture.model->isStarted());
    EXPECT_FALSE(c.xp().isEnabled());
    host.calls.clear();

    signOut();
    EXPECT_EQ(host.names(), (std::vector<std::string>{"closeGuide", "hidePet", "closeSettings", "showSignIn"}));
}

TEST_F(CloudTest, ASignedInStateWhoseSessionEndedIsFollowedAsSignedOut)
{
    Cloud& c = make();
    backend->setSavedSession(session);
    c.start();         // signed in at once; followed on the next turn
    // The session ends between the state change and the turn on which it is followed, so the state
    // still to be handled is out of date.
    backend->endSession();
    PetModelFixture::settle();
    EXPECT_EQ(c.account().state(), State::signedOut());
    EXPECT_EQ(host.count("showPet"), 0);
    // The sign-in opens twice: once for the signed-in state that no longer has a session, and once
    // for the signed-out state itself.
    EXPECT_EQ(host.count("showSignIn"), 2);
    EXPECT_FALSE(fixture.model->isStarted());
}

TEST_F(CloudTest, TheHeartbeatRetriesOnlyWhatTheStateAllows)
{
    // No session: nothing at all.
    Cloud& c = make();
    c.start();
    PetModelFixture::settle();
    // The calls made at start are cleared so that the checks below see only what retry() asks for.
    backend->clearCalls();
    // Without a session retry() starts no task and returns nothing.
    EXPECT_FALSE(c.retry());
    PetModelFixture::settle();
    EXPECT_TRUE(backend->calls().empty());

    // Signed in whose profile failed to load: the profile first, then sync and friends.
    backend->setSavedSession(session);
    backend->fail(Op::profile, CloudError(CloudError::Case::offline));
    c.account().restore();
    PetModelFixture::settle();
    // The account counts as signed in although its profile didn't load, and this is the state in
    // which a heartbeat has to fetch it.
    ASSERT_TRUE(c.account().needsProfile());
    backend->clearCalls();
    backend->answer<Op::profile>(profile(QStringLiteral("rue")));
    const std::optional<TaskHandle> beat = c.retry();
    ASSERT_TRUE(beat);
    PetModelFixture::settle();
    EXPECT_TRUE(beat->isDone());
    ASSERT_FALSE(backend->calls().empty());
    // The order matters here: the profile request comes first and the friends poll last, within a
    // single task that has ended by now.
    EXPECT_EQ(backend->calls().front().op, Op::profile);
    EXPECT_EQ(backend->calls().back().op, Op::friends);   // the poll comes last
    EXPECT_EQ(backend->calls(Op::friends).size(), 1u);

    // Loaded: no profile again.
    backend->clearCalls();
    c.retry();
    PetModelFixture::settle();
    EXPECT_TRUE(backend->calls(Op::profile).empty());
    EXPECT_EQ(backend->calls(Op::friends).size(), 1u);

    // A username to pick: the profile has loaded, so nothing is retried.
    signOut();
    signIn(std::nullopt);
    ASSERT_EQ(c.account().state(), State::needsUsername());
    backend->clearCalls();
    // A session exists, so a task is returned, but it makes no request while the username is
    // missing.
    ASSERT_TRUE(c.retry());
    PetModelFixture::settle();
    EXPECT_TRUE(backend->calls().empty());
}

TEST_F(CloudTest, EachGainIsOneBurstAndTheLiveXPReachesTheSyncUntilSignOut)
{
    Cloud& c = restored();
    // The count is a running total, so the test compares against its value before the gain instead
    // of assuming zero.
    const std::int64_t before = fixture.model->xpBursts().count;
    c.xp().onGain(3);
    ASSERT_EQ(fixture.model->xpBursts().count, before + 1);
    ASSERT_FALSE(fixture.model->xpBursts().bursts.empty());
    EXPECT_EQ(fixture.model->xpBursts().bursts.back().points, 3);
    // A burst is born at the fixture's clock time, which has not moved since the gain.
    EXPECT_DOUBLE_EQ(fixture.model->xpBursts().bursts.back().born, fixture.clock.now().seconds);

    ASSERT_EQ(c.sync().reportableIDs(std::nullopt), std::vector<Uuid>{defaultPet});
    // The report is left without an answer, so the live estimate stays an estimate while it grows.
    backend->hold(Op::reportPetting);
    // Forty steps of 0.1 s make 4 s of manual time, with the reporter ticked after each step.
    for (int i = 0; i < 40; ++i) {
        fixture.clock.advance(0.1);
        c.xp().tick(true, fixture.clock.now());
    }
    ASSERT_GT(c.xp().liveXP(), 0);
    // The sync must see the same live value as the reporter, both while it grows and when signing
    // out sets it to zero.
    EXPECT_DOUBLE_EQ(c.sync().liveXP(), c.xp().liveXP());
    EXPECT_GT(fixture.model->xpBursts().count, before + 1);   // the estimate's points became bursts

    signOut();
    EXPECT_DOUBLE_EQ(c.xp().liveXP(), 0);
    EXPECT_DOUBLE_EQ(c.sync().liveXP(), 0);
}

TEST_F(CloudTest, TheModelReportsPettingAndPetsUntilTheCoordinatorGoes)
{
    Cloud& c = restored();
    PetModel& model = *fixture.model;
    backend->hold(Op::reportPetting);
    model.sensor().onCover();
    // The reporter isn't ticked by hand here: the covered sensor drives the model, and the model
    // passes its ticks on.
    fixture.run(4);
    EXPECT_GT(c.xp().liveXP(), 0);   // the model's ticks were counted
    const Uuid gone = Uuid::random();
    // Held, the deletion can't complete, so it is still listed as pending when the check reads it.
    backend->hold(Op::deletePet);
    model.deletePet(gone);
    EXPECT_EQ(c.sync().pending(), (std::map<Uuid, PetSync::Change>{{gone, PetSync::Change::remove}}));

    // Nothing is left to reach: a freed reporter or sync would show under the address sanitizer.
    cloud.reset();
    // The model runs on without its coordinator, and each of these calls once led to it: petting,
    // deleting a pet and choosing one.
    fixture.run(1);
    model.deletePet(Uuid::random());
    model.choose(std::nullopt);
    PetModelFixture::settle();
}

TEST_F(CloudTest, WithoutAServerTheAccountSaysSoAndTheSignInOpens)
{
    Cloud& c = make(false);
    EXPECT_EQ(backend, nullptr);   // the hosted backend was never made
    // The error is set on construction, before start(), so the sign-in window can show it from the
    // outset.
    ASSERT_TRUE(c.account().error());
    EXPECT_EQ(*c.account().error(), CloudError(CloudError::Case::notConfigured).message());
    c.start();
    PetModelFixture::settle();
    EXPECT_EQ(c.account().state(), State::signedOut());
    EXPECT_EQ(host.count("showSignIn"), 1);
    const Started<> sent(c.account().sendCode(address));
    // Asking for a code without a server leaves the state as it was and keeps the same message.
    EXPECT_EQ(c.account().state(), State::signedOut());
    EXPECT_EQ(*c.account().error(), CloudError(CloudError::Case::notConfigured).message());
}
