/*
 * Checks an updater that fetches a feed, compares its version with the current one and reports the
 * outcome. The rules for versions, addresses and feed contents are tested through static calls,
 * the whole cycle against a service on the loopback address. For a cycle, a test scripts the
 * answers with serve, builds the updater with make, and can run a check through finish, which
 * waits for the end and returns the error text. What the updater would show the user collects in
 * shown, which tells a quiet check from one the user asked for.
 */
#include "Platform/Updater/FeedUpdater.h"

#include "Tools/LocalService/LoopbackService.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using Platform::FeedUpdater;
using Platform::Updater;

namespace {

struct NewerCase {
    const char* name;
    const char* candidate;
    const char* current;
    // nullopt means one of the two versions could not be read as numbers, which is kept apart from
    // false, not newer.
    std::optional<bool> newer;
};
class FeedUpdaterVersions : public testing::TestWithParam<NewerCase> {};

TEST_P(FeedUpdaterVersions, ComparePartByPartAsNumbers)
{
    const NewerCase& c = GetParam();
    EXPECT_EQ(FeedUpdater::isNewer(QString::fromLatin1(c.candidate), QString::fromLatin1(c.current)), c.newer);
}

INSTANTIATE_TEST_SUITE_P(Cases, FeedUpdaterVersions, testing::Values(
    NewerCase{"MinorStep", "0.2.0", "0.1.0", true},
    NewerCase{"TenAfterNine", "1.10", "1.9", true},
    NewerCase{"MissingPartIsZero", "1.2", "1.2.0", false},
    NewerCase{"LongerIsNewer", "1.2.0.1", "1.2", true},
    NewerCase{"Older", "0.9.9", "1.0", false},
    NewerCase{"Same", "1.0", "1.0", false},
    NewerCase{"Letters", "1.2b", "1.0", std::nullopt},
    NewerCase{"SignedPart", "1.+2", "1.0", std::nullopt},
    NewerCase{"EmptyPart", "1..2", "1.0", std::nullopt},
    NewerCase{"DevelopmentBuild", "1.0", "development", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FeedUpdaterRules, OnlyHttpsFeedsOrPlainHttpToThisMachine)
{
    for (const char* allowed : {"https://updates.example.org/feed.json", "http://127.0.0.1:8080/feed", "http://localhost/feed",
                                "http://[::1]:9/feed"})
        EXPECT_TRUE(FeedUpdater::isAllowedFeed(QUrl(QString::fromLatin1(allowed)))) << allowed;
    for (const char* refused : {"http://updates.example.org/feed.json", "http://127.0.0.1.example.org/feed", "ftp://example.org/feed",
                                "file:///tmp/feed.json", "https:///feed"})
        EXPECT_FALSE(FeedUpdater::isAllowedFeed(QUrl(QString::fromLatin1(refused)))) << refused;
}

TEST(FeedUpdaterRules, AFeedNamesAVersionAndAnHttpsPage)
{
    EXPECT_EQ(FeedUpdater::parseFeed(R"({"version": "1.2.0", "page": "https://example.org/tessiv"})"),
              (FeedUpdater::Item{QStringLiteral("1.2.0"), QUrl(QStringLiteral("https://example.org/tessiv"))}));
    // One thing is wrong in each: a plain HTTP page, a version that is a number, no page, a
    // version without digits, an array in place of an object, and text that is not JSON.
    for (const char* bad : {R"({"version": "1.2.0", "page": "http://example.org/tessiv"})", R"({"version": 2, "page": "https://example.org"})",
                            R"({"version": "1.2.0"})", R"({"version": "one", "page": "https://example.org"})",
                            R"(["1.2.0", "https://example.org"])", "not json"})
        EXPECT_EQ(FeedUpdater::parseFeed(bad), std::nullopt) << bad;
}

class FeedUpdaterTest : public testing::Test {
protected:
    // ASSERT macros cannot be used in a constructor, so a failure here is recorded and the test
    // body still runs.
    FeedUpdaterTest() { EXPECT_TRUE(server.isListening()); }

    // Replaces the updater, so a reference from an earlier call is no longer valid afterwards. The
    // feed address is the service's own with the path exchanged.
    FeedUpdater& make(QString path = QStringLiteral("/feed.json"), QString current = QStringLiteral("0.1.0"))
    {
        QUrl feed = server.url();
        feed.setPath(path);
        updater = std::make_unique<FeedUpdater>(feed, current, [this](const FeedUpdater::Outcome& o) { shown.push_back(o); });
        return *updater;
    }
    // Replies queue up: two calls in a row answer two requests, in that order.
    void serve(int status, QByteArray body, QList<std::pair<QByteArray, QByteArray>> headers = {})
    {
        server.script("GET", "/feed.json", LoopbackService::Reply{status, std::move(headers), std::move(body)});
    }
    // Runs one check to its end; the error it finished with.
    QString finish(Updater::Check check)
    {
        // The spy is in place before the check starts, so a check that ends within the call itself
        // is counted too; the test below waits only when nothing has come yet.
        QSignalSpy finished(updater.get(), &Updater::didFinishUpdateCycle);
        check == Updater::Check::updates ? updater->checkForUpdates() : updater->checkForUpdateInformation();
        EXPECT_TRUE(finished.count() == 1 || finished.wait(5000));
        EXPECT_EQ(finished.count(), 1);
        // The expectations above do not stop the function, and an empty spy has no first entry to
        // read.
        if (finished.isEmpty())
            return QStringLiteral("never finished");
        // The signal carries the kind of check first and the error text second, which is empty
        // after a success.
        EXPECT_EQ(finished.first().at(0).value<Updater::Check>(), check);
        return finished.first().at(1).toString();
    }

    LoopbackService server;
    std::unique_ptr<FeedUpdater> updater;
    std::vector<FeedUpdater::Outcome> shown;
};

}   // namespace

TEST_F(FeedUpdaterTest, AQuietCheckTellsOfANewerVersionAndShowsNothing)
{
    serve(200, R"({"version": "0.2.0", "page": "https://example.org/download"})");
    FeedUpdater& u = make();
    QSignalSpy found(&u, &Updater::didFindValidUpdate);
    QSignalSpy canCheck(&u, &Updater::canCheckForUpdatesChanged);
    EXPECT_TRUE(u.canCheckForUpdates());
    u.checkForUpdateInformation();
    EXPECT_TRUE(u.sessionInProgress());
    EXPECT_FALSE(u.canCheckForUpdates());
    u.checkForUpdateInformation();   // ignored while one runs
    // The check was just seen running, and no event loop runs before the wait, so connecting this
    // late misses nothing.
    QSignalSpy finished(&u, &Updater::didFinishUpdateCycle);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.first().at(1).toString(), QString());
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.first().first().toString(), QStringLiteral("0.2.0"));
    EXPECT_TRUE(shown.empty());
    // It changes twice: to false when the check starts and back to true when it ends.
    EXPECT_EQ(canCheck.count(), 2);
    EXPECT_TRUE(u.canCheckForUpdates());
    // One request for two calls shows that the second call was dropped rather than queued.
    EXPECT_EQ(server.requests("/feed.json").size(), 1U);
}

TEST_F(FeedUpdaterTest, AUsersCheckShowsTheUpdateOrThatThereIsNone)
{
    // Against the current 0.1.0, the first reply is newer; the second, 0.1, is equal once its
    // missing part counts as 0.
    serve(200, R"({"version": "0.2.0", "page": "https://example.org/download"})");
    serve(200, R"({"version": "0.1", "page": "https://example.org/download"})");
    FeedUpdater& u = make();
    QSignalSpy showing(&u, &Updater::willShowUpdate);
    EXPECT_EQ(finish(Updater::Check::updates), QString());
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].kind, FeedUpdater::Outcome::Kind::update);
    EXPECT_EQ(shown[0].item.page, QUrl(QStringLiteral("https://example.org/download")));
    ASSERT_EQ(showing.count(), 1);
    EXPECT_TRUE(showing.first().first().toBool());

    // Attached after the first check, so it counts the second one alone.
    QSignalSpy found(&u, &Updater::didFindValidUpdate);
    EXPECT_EQ(finish(Updater::Check::updates), QString());
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[1].kind, FeedUpdater::Outcome::Kind::upToDate);
    EXPECT_EQ(found.count(), 0);
}

TEST_F(FeedUpdaterTest, BadAnswersFailTheCheckAndAreShownOnlyToTheUser)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
    };
    const std::vector<Case> cases{
        {"NotFound", 404, "{}"},
        {"NotAFeed", 200, R"({"version": "soon"})"},
        {"TooLarge", 200, QByteArray(FeedUpdater::maxFeedBytes + 10, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Served twice, once for the quiet check and once for the user's.
        serve(c.status, c.body);
        serve(c.status, c.body);
        make();
        EXPECT_FALSE(finish(Updater::Check::updateInformation).isEmpty());
        EXPECT_TRUE(shown.empty());
        EXPECT_FALSE(finish(Updater::Check::updates).isEmpty());
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_EQ(shown[0].kind, FeedUpdater::Outcome::Kind::failed);
        // The vector belongs to the fixture and outlives the updater that make replaces, so the
        // next case would find this outcome in it.
        shown.clear();
    }
}

TEST_F(FeedUpdaterTest, PlainHttpElsewhereIsNeverAsked)
{
    // Built by hand because make puts in the service's own address.
    updater = std::make_unique<FeedUpdater>(QUrl(QStringLiteral("http://updates.example.org/feed.json")), QStringLiteral("0.1.0"),
                                            [this](const FeedUpdater::Outcome& o) { shown.push_back(o); });
    EXPECT_EQ(finish(Updater::Check::updates), QStringLiteral("The update feed's address is not HTTPS."));
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].kind, FeedUpdater::Outcome::Kind::failed);
}

TEST_F(FeedUpdaterTest, ARedirectToPlainHttpElsewhereIsNotFollowed)
{
    // The feed's own address is allowed, so the check does start; it is the redirect's target that
    // breaks the rule and must end the check with an error.
    serve(302, {}, {{"Location", "http://updates.example.org/feed.json"}});
    make();
    EXPECT_FALSE(finish(Updater::Check::updateInformation).isEmpty());
    EXPECT_EQ(server.requests().size(), 1U);
}
