/*
 * Runs the update service against a fake updater that a factory callback hands to it, so no
 * network or real updater is involved. Tests push events in from outside, as signals of the fake
 * or as the session's wake signal, let the event loop turn with settle(), and then read counters,
 * probed() and the stored announcement key. The fixture's defaults outlive each service, which
 * lets a second make() act as a relaunch that remembers the past. The last part feeds outcomes to
 * showUpdateOutcome with scripted dialog answers and records which pages get opened.
 */
#include "App/Services/Updates.h"

#include "App/Windows/Dialogs.h"
#include "App/Windows/UpdateWindow.h"
#include "Platform/Defaults/Defaults.h"
#include "tests/App/Pet/FakeSession.h"
#include "tests/WaitUntil.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using Check = Platform::Updater::Check;

namespace {

// An updater whose answers the test sets; it counts what it was asked.
class FakeUpdater : public Platform::Updater {
public:
    bool canCheck = true;
    bool automatic = true;
    int busyAnswers = 0;   // sessionInProgress answers true this many more times
    // Mutable because the question is asked through a const method.
    mutable int busyQuestions = 0;
    int probes = 0;
    int userChecks = 0;

    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    bool sessionInProgress() const override
    {
        // Counted before the answer is chosen, so idle answers count too. With busyAnswers at 3,
        // four calls give true, true, true, false and raise the count by 4.
        ++busyQuestions;
        if (busyAnswers <= 0)
            return false;
        --const_cast<FakeUpdater*>(this)->busyAnswers;
        return true;
    }
    void checkForUpdateInformation() override { ++probes; }
    void checkForUpdates() override { ++userChecks; }

    // Emits even when the value stays the same, so a repeated call still sends a signal.
    void setCanCheck(bool value)
    {
        canCheck = value;
        Q_EMIT canCheckForUpdatesChanged(value);
    }
    // The end of a cycle that found `version`.
    void cycle(std::optional<QString> version, Check check = Check::updateInformation)
    {
        // A find is signalled before the end of its cycle; with no version, the end is signalled
        // alone.
        if (version)
            Q_EMIT didFindValidUpdate(*version);
        Q_EMIT didFinishUpdateCycle(check, {});
    }
};

class UpdatesTest : public testing::Test {
protected:
    static constexpr std::chrono::milliseconds soon{1};

    // A build with a feed unless told otherwise; each call is a new launch over the same defaults.
    Updates& make(bool feed = true, std::chrono::milliseconds firstProbe = std::chrono::hours(1))
    {
        // The version is present with or without a feed. The default first delay of one hour keeps
        // the timed probe out of a test, so the counters show just what the test itself sets off.
        QVariantMap info{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("0.1.0")}};
        if (feed)
            info.insert(QLatin1String(Platform::Bundle::updateFeedKey), QStringLiteral("https://updates.example.org/feed.json"));
        // The old service must go first. Assigning over it would build the new one while the old
        // one still listened to the same session.
        updates.reset();
        updates = std::make_unique<Updates>(
            defaults, session,
            Updates::Build{Platform::Bundle::withInfo(info),
                           [this](const QUrl& url) {
                               feeds.push_back(url);
                               auto made = std::make_unique<FakeUpdater>();
                               // The raw pointer is taken before ownership leaves with the return.
                               // It is valid while the service keeps that updater, and the next
                               // make() leaves it dangling until the factory runs again.
                               updater = made.get();
                               return made;
                           },
                           [this] { ++activations; }, Updates::Timing{firstProbe, std::chrono::hours(6), soon}});
        return *updates;
    }
    // The probe's turn, the announcement's turn after it, and any retries due by then.
    static void settle(int ms = 20) { QTest::qWait(ms); }

    QTemporaryDir dir;
    // Needs `dir` declared above it, since members are initialised in order of declaration and the
    // path comes from there.
    Platform::Defaults defaults{QStringLiteral("test"), dir.path()};
    FakeSession session;
    std::vector<QUrl> feeds;
    FakeUpdater* updater = nullptr;
    int activations = 0;
    // Declared last so that it is destroyed first, while the session, the defaults and the members
    // its callbacks write to still exist.
    std::unique_ptr<Updates> updates;
};

}   // namespace

TEST(UpdatesVersion, IsTheBundlesShortVersionElseDevelopment)
{
    QTemporaryDir dir;
    Platform::Defaults defaults{QStringLiteral("test"), dir.path()};
    FakeSession session;
    const auto version = [&](std::optional<QVariantMap> info) {
        return Updates(defaults, session, Updates::Build{Platform::Bundle::withInfo(std::move(info))}).version();
    };
    EXPECT_EQ(version(QVariantMap{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4")}}), QStringLiteral("1.4"));
    // A QVariant would convert 14 to "14" if asked for a string, so this shows that a number is
    // refused rather than converted.
    EXPECT_EQ(version(QVariantMap{{QStringLiteral("CFBundleShortVersionString"), 14}}), QStringLiteral("development"));
    EXPECT_EQ(version(QVariantMap{}), QStringLiteral("development"));
    EXPECT_EQ(version(std::nullopt), QStringLiteral("development"));
    EXPECT_EQ(Updates(defaults, session).version(), QStringLiteral("development"));
}

TEST_F(UpdatesTest, WithoutAFeedNothingStartsAndTheVersionStillAnswers)
{
    // The short first delay and the wake below would each cause a probe in a build with a feed, so
    // the empty results are not just a matter of too little time.
    Updates& u = make(false, soon);
    u.start();
    Q_EMIT session.systemWoke();
    settle();
    EXPECT_EQ(u.controller(), nullptr);
    EXPECT_EQ(u.watch(), nullptr);
    EXPECT_FALSE(u.canCheck());
    EXPECT_TRUE(feeds.empty());
    EXPECT_EQ(u.version(), QStringLiteral("0.1.0"));
}

TEST_F(UpdatesTest, StartsOnceWithTheFeedAndFollowsWhetherACheckCanStart)
{
    Updates& u = make();
    QSignalSpy canCheck(&u, &Updates::canCheckChanged);
    u.start();
    Platform::Updater* controller = u.controller();
    ASSERT_NE(controller, nullptr);
    const QTimer* watch = u.watch();
    ASSERT_NE(watch, nullptr);
    // A second start must keep the same updater and timer and must not call the factory again,
    // hence one entry in `feeds`.
    u.start();
    EXPECT_EQ(u.controller(), controller);
    EXPECT_EQ(u.watch(), watch);
    ASSERT_EQ(feeds.size(), 1U);
    EXPECT_EQ(feeds[0], QUrl(QStringLiteral("https://updates.example.org/feed.json")));
    EXPECT_TRUE(watch->isActive());
    EXPECT_EQ(watch->intervalAsDuration(), std::chrono::hours(6));

    EXPECT_TRUE(u.canCheck());
    updater->setCanCheck(false);
    updater->setCanCheck(false);
    EXPECT_FALSE(u.canCheck());
    // The spy was connected before start(), so starting is covered by the count as well. The
    // second of the two equal calls is passed on too.
    EXPECT_EQ(canCheck.count(), 2);
}

TEST_F(UpdatesTest, ProbesAfterTheFirstDelayAndOnWakeOnlyWhenAutomaticAndIdle)
{
    make(true, soon).start();
    ASSERT_TRUE(waitUntil([&] { return updater->probes == 1; }, 1000));
    Q_EMIT session.systemWoke();
    // There is no wait here: a wake starts its probe within the signal.
    EXPECT_EQ(updater->probes, 2);

    updater->cycle(QStringLiteral("0.2.0"), Check::updates);   // a user's check: remembered, not announced
    settle();
    EXPECT_EQ(updates->probed(), QStringLiteral("0.2.0"));
    EXPECT_EQ(updater->userChecks, 0);
    // Two wakes follow that must not probe, each for its own reason: first automatic checks are
    // off, then a session is in progress. One busy answer is enough for the second and leaves the
    // updater idle for the wake after it.
    updater->automatic = false;
    Q_EMIT session.systemWoke();
    updater->automatic = true;
    updater->busyAnswers = 1;
    Q_EMIT session.systemWoke();
    EXPECT_EQ(updater->probes, 2);
    // A skipped probe leaves the earlier find in place.
    EXPECT_EQ(updates->probed(), QStringLiteral("0.2.0"));
    Q_EMIT session.systemWoke();   // a probe starts afresh
    EXPECT_EQ(updater->probes, 3);
    EXPECT_EQ(updates->probed(), std::nullopt);
}

TEST_F(UpdatesTest, EachVersionIsAnnouncedOnceAlsoAfterARelaunch)
{
    make().start();
    updater->cycle(QStringLiteral("0.2.0"));
    settle();
    EXPECT_EQ(updater->userChecks, 1);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(defaults.string(Updates::announcedBuildKey), QStringLiteral("0.2.0"));
    EXPECT_EQ(updates->probed(), std::nullopt);

    // The new launch gets a new fake whose userChecks starts at 0, while `activations` belongs to
    // the fixture and stays at 1.
    make().start();
    updater->cycle(QStringLiteral("0.2.0"));
    updater->cycle(std::nullopt);
    settle();
    EXPECT_EQ(updater->userChecks, 0);
    EXPECT_EQ(activations, 1);

    updater->cycle(QStringLiteral("0.3.0"));
    settle();
    EXPECT_EQ(updater->userChecks, 1);
    EXPECT_EQ(defaults.string(Updates::announcedBuildKey), QStringLiteral("0.3.0"));
}

TEST_F(UpdatesTest, AVersionFoundDuringAnUpdateIsTriedElevenTimesThenDropped)
{
    make().start();
    // Far more busy answers than tries, so the service gives up before the updater turns idle.
    updater->busyAnswers = 1000;
    // Drops questions asked while starting, so that the count below is of tries alone.
    updater->busyQuestions = 0;
    updater->cycle(QStringLiteral("0.2.0"));
    settle(200);
    // Tries are numbered from zero, so there is one more of them than the last number.
    EXPECT_EQ(updater->busyQuestions, Updates::lastAttempt + 1);
    EXPECT_EQ(updater->userChecks, 0);
    EXPECT_EQ(updates->probed(), QStringLiteral("0.2.0"));
    // Nothing is stored on giving up, which is why the same version can still be announced below.
    EXPECT_EQ(defaults.string(Updates::announcedBuildKey), std::nullopt);

    // Once the update is no longer under way, the next find is announced on the try that sees it.
    updater->busyAnswers = 3;
    updater->cycle(QStringLiteral("0.2.0"));
    ASSERT_TRUE(waitUntil([&] { return updater->userChecks == 1; }, 1000));
    EXPECT_EQ(defaults.string(Updates::announcedBuildKey), QStringLiteral("0.2.0"));
}

TEST_F(UpdatesTest, AnUpdateShownWithoutTheUserAskingBringsTheApplicationForward)
{
    make().start();
    // True stands for an update the user asked for. The wait before the next signal proves that no
    // late activation follows.
    Q_EMIT updater->willShowUpdate(true);
    settle();
    EXPECT_EQ(activations, 0);
    Q_EMIT updater->willShowUpdate(false);
    settle();
    EXPECT_EQ(activations, 1);
}

namespace {

// Records each alert and answers with a preset button index; the file choosers behave as if
// cancelled.
class AnsweringDialogs : public Dialogs {
public:
    int answer = 0;
    std::vector<QStringList> asked;   // message, informative text, buttons...
    std::optional<std::filesystem::path> chooseImage(const QString&) override { return std::nullopt; }
    std::optional<std::filesystem::path> chooseSaveFile(const QString&, const QString&) override { return std::nullopt; }
    void reveal(const std::filesystem::path&) override {}
    int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override
    {
        asked.push_back(QStringList{message, informativeText} + buttons);
        return answer;
    }
};

}   // namespace

TEST(UpdateWindow, OffersOnlyToOpenTheDownloadPage)
{
    using Outcome = Platform::FeedUpdater::Outcome;
    const QUrl page(QStringLiteral("https://example.org/download"));
    AnsweringDialogs dialogs;
    std::vector<QUrl> opened;
    const auto open = [&](const QUrl& url) { opened.push_back(url); };

    showUpdateOutcome(dialogs, {Outcome::Kind::update, {QStringLiteral("0.2.0"), page}, {}}, QStringLiteral("0.1.0"), open);
    // Index 1 is "Later". The first call ran with 0, "Open Download Page", so one page is opened
    // over the two calls.
    dialogs.answer = 1;
    showUpdateOutcome(dialogs, {Outcome::Kind::update, {QStringLiteral("0.2.0"), page}, {}}, QStringLiteral("0.1.0"), open);
    EXPECT_EQ(opened, std::vector<QUrl>{page});
    ASSERT_EQ(dialogs.asked.size(), 2U);
    EXPECT_EQ(dialogs.asked[0], (QStringList{QStringLiteral("A new version of Tessiv is available"),
                                             QStringLiteral("Tessiv 0.2.0 is out; you have 0.1.0. Open its download page?"),
                                             QStringLiteral("Open Download Page"), QStringLiteral("Later")}));

    // Back to the index that opened the page before, to show that the other two outcomes open
    // nothing even then.
    dialogs.answer = 0;
    showUpdateOutcome(dialogs, {Outcome::Kind::upToDate, {QStringLiteral("0.1.0"), page}, {}}, QStringLiteral("0.1.0"), open);
    showUpdateOutcome(dialogs, {Outcome::Kind::failed, {}, QStringLiteral("Host not found")}, QStringLiteral("0.1.0"), open);
    EXPECT_EQ(opened.size(), 1U);
    EXPECT_EQ(dialogs.asked[2][0], QStringLiteral("You're up to date"));
    EXPECT_EQ(dialogs.asked[3], (QStringList{QStringLiteral("Couldn't check for updates"), QStringLiteral("Host not found"), QStringLiteral("OK")}));
}
