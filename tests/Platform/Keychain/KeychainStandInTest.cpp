// The keychain against a Secret Service that takes its time: a stand-in whose stores wait on a
// prompt nobody answers, answer after a second, or fail (tests/mocks/secrets.py).

#include "Platform/Keychain/Keychain.h"

#include "Platform/HostedClient/KeychainSessionStore.h"
#include "tests/Platform/Keychain/Answers.h"
#include "tests/SecretsStandIn.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

const QString service = QStringLiteral("com.halvane.tessiv.test");

class KeychainStandInTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!SecretsStandIn::isReady())
            GTEST_SKIP() << SecretsStandIn::missing;
        ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("ok")));
        Answers::remove(keychain, "a");
    }

    Platform::Keychain keychain{service};
};

TEST_F(KeychainStandInTest, AStoreNobodyAnswersFailsAtItsTimeoutWhileTheLoopRuns)
{
    ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("never")));
    const int before = SecretsStandIn::stores();
    int ticks = 0;
    // The ticker can only count while the event loop runs. At one tick per 20 ms, 600 ms has room
    // for about 30; asking for 15 leaves slack on a busy machine.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    // The answer is false and not none: the keychain itself gave up after 600 ms, well before the
    // helper's own limit of 2600 ms.
    EXPECT_EQ(Answers::write(keychain, "a", "secret", 600ms), false);
    EXPECT_GE(clock.elapsed(), 590);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_GE(ticks, 15);   // the event loop went on the whole time
    EXPECT_EQ(SecretsStandIn::stores(), before + 1);
    EXPECT_EQ(SecretsStandIn::secret(service, "a"), QString());
}

TEST_F(KeychainStandInTest, CancellingAnswersAtOnceAndEndingDoesNotWaitForThePrompt)
{
    ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("never")));
    std::optional<bool> kept;
    const Platform::Keychain::Call call = keychain.write("a", "secret", 60s, [&](bool k) { kept = k; });
    QTest::qWait(200);   // the prompt is up
    QElapsedTimer clock;
    clock.start();
    // The store's timeout is 60s, so an answer within 300 ms can only come from the cancel.
    keychain.cancel(call);
    ASSERT_TRUE(waitUntil([&] { return kept.has_value(); }, 1000));
    EXPECT_EQ(kept, false);
    EXPECT_LT(clock.elapsed(), 300);

    auto ending = std::make_unique<Platform::Keychain>(service);
    bool answered = false;
    ending->write("a", "secret", 60s, [&](bool) { answered = true; });
    QTest::qWait(200);
    clock.restart();
    // Destroying a keychain whose store still waits on the prompt must return within a second
    // instead of sitting out the 60s. The callback must then stay silent, and the loop runs
    // another 100 ms so that a late answer would show.
    ending.reset();
    EXPECT_LT(clock.elapsed(), 1000);
    QTest::qWait(100);
    EXPECT_FALSE(answered);
    EXPECT_EQ(SecretsStandIn::secret(service, "a"), QString());
}

TEST_F(KeychainStandInTest, ASlowStoreFinishesLaterAndIsReadBack)
{
    ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("slow")));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Answers::write(keychain, "a", "kept", 10s), true);
    EXPECT_GE(clock.elapsed(), 900);   // the stand-in's prompt takes a second
    EXPECT_EQ(Answers::read(keychain, "a").secret, "kept");
}

TEST_F(KeychainStandInTest, AFailedStoreAnswersFalseAndKeepsNothing)
{
    ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("fail")));
    EXPECT_EQ(Answers::write(keychain, "a", "secret"), false);
    // The read has to answer, which tells a secret that was not kept from a helper that ran out of
    // time.
    const Answers::Read read = Answers::read(keychain, "a");
    EXPECT_TRUE(read.answered);
    EXPECT_EQ(read.secret, std::nullopt);
}

TEST_F(KeychainStandInTest, AReadBehindALockedCollectionGivesNoneAtItsTimeout)
{
    ASSERT_EQ(Answers::write(keychain, "a", "kept"), true);
    // The secret is stored beforehand, so the none below comes from the wait on the locked
    // collection and not from an absent item.
    ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("ok"), QStringLiteral("never")));
    // The first duration bounds reads and the second bounds changes; 500 ms is why an answer is
    // due before 1500 ms.
    Platform::KeychainSessionStore store(keychain, {500ms, 120s});
    bool answered = false;
    // Starts with a value, so the later comparison shows that the callback really handed over
    // none.
    std::optional<std::string> found = "unset";
    QElapsedTimer clock;
    clock.start();
    store.read("a", [&](std::optional<std::string> secret) {
        answered = true;
        found = std::move(secret);
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }, 3000));
    EXPECT_EQ(found, std::nullopt);
    EXPECT_LT(clock.elapsed(), 1500);
}

TEST_F(KeychainStandInTest, ChangesAskedForWhileAStoreWaitsFollowItOnlyTheLast)
{
    ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("never")));
    const int before = SecretsStandIn::stores();
    Platform::KeychainSessionStore store(keychain, {5s, 600ms});
    store.write("a", "first");
    QTest::qWait(200);   // the first store waits on its prompt
    // This helps later stores only; the first one stays on its prompt until its 600 ms are up.
    ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("ok")));
    // These changes pile up behind the waiting store, and each replaces the one before it. Were
    // "second" carried out too, the service would count before + 3 stores.
    store.write("a", "second");
    store.remove("a");
    store.write("a", "third");
    EXPECT_TRUE(waitUntil([&] { return SecretsStandIn::secret(service, "a") == "third"; }, 3000));
    EXPECT_EQ(SecretsStandIn::stores(), before + 2);   // the first, timed out, and the last
    store.remove("a");
    EXPECT_TRUE(waitUntil([&] { return SecretsStandIn::secret(service, "a").isEmpty(); }, 3000));
}

}   // namespace
