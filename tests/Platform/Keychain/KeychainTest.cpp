// The keychain against the gnome-keyring Secret Service that scripts/test puts on the test bus.

#include "Platform/Keychain/Keychain.h"

#include "Platform/HostedClient/KeychainSessionStore.h"
#include "tests/Platform/Keychain/Answers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A service name of its own per test, so that runs never see each other's items.
QString freshService()
{
    return "com.halvane.tessiv.test." + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

class KeychainTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // The connection is checked first, as the bus interface can only be asked over a live one.
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            GTEST_SKIP() << "no Secret Service on the session bus (scripts/test starts one with gnome-keyring)";
    }
    // Each run has a random service name, so items left here would pile up in the keyring. The
    // list must name the accounts the tests write to; one that holds nothing does no harm, as
    // removing nothing also succeeds.
    void TearDown() override
    {
        for (const char* account : {"a", "b", "sb-x-auth-token"})
            Answers::remove(keychain, QString::fromLatin1(account));
    }

    Platform::Keychain keychain{freshService()};
};

TEST_F(KeychainTest, KeepsOneSecretPerAccountAndReplacesIt)
{
    EXPECT_EQ(Answers::read(keychain, "a").secret, std::nullopt);
    ASSERT_EQ(Answers::write(keychain, "a", "first"), true);
    // Quotes and characters beyond ASCII show that the text comes back exactly as it was written.
    ASSERT_EQ(Answers::write(keychain, "b", R"({"access_token":"é ✓","n":1})"), true);
    ASSERT_EQ(Answers::write(keychain, "a", "second"), true);
    EXPECT_EQ(Answers::read(keychain, "a").secret, "second");
    EXPECT_EQ(Answers::read(keychain, "b").secret, R"({"access_token":"é ✓","n":1})");

    // Another service's items are apart, also under the same account name.
    Platform::Keychain other(freshService());
    const Answers::Read elsewhere = Answers::read(other, "a");
    // Checked apart from the secret, since a read that never answered would also show none.
    EXPECT_TRUE(elsewhere.answered);
    EXPECT_EQ(elsewhere.secret, std::nullopt);

    EXPECT_EQ(Answers::remove(keychain, "a"), true);
    EXPECT_EQ(Answers::read(keychain, "a").secret, std::nullopt);
    EXPECT_EQ(Answers::remove(keychain, "a"), true);   // nothing left to remove
    EXPECT_EQ(Answers::read(keychain, "b").secret, R"({"access_token":"é ✓","n":1})");
}

TEST_F(KeychainTest, AnswersComeLaterNeverFromInsideTheCall)
{
    bool answered = false;
    keychain.read("a", std::chrono::seconds(5), [&](std::optional<std::string>) { answered = true; });
    // No event loop has run since the call, so an answer by now could only have come from inside
    // read().
    EXPECT_FALSE(answered);
    EXPECT_TRUE(waitUntil([&] { return answered; }, 5000));
}

TEST_F(KeychainTest, AKeptSessionOutlivesTheStoreThatWroteIt)
{
    {
        Platform::KeychainSessionStore store(keychain);
        store.write("sb-x-auth-token", "stale");
        store.write("sb-x-auth-token", "session");
        // The block ends only once the later write can be read back, so the store is not destroyed
        // with that change still to come. Each check is a full read with an event loop wait of its
        // own inside this one.
        ASSERT_TRUE(waitUntil([&] { return Answers::read(keychain, "sb-x-auth-token").secret == "session"; }, 5000));
    }
    // A second keychain with the same service name plays the next start of the program: it shares
    // no objects with the first, so the session has to come from the Secret Service.
    Platform::Keychain again(keychain.service());
    Platform::KeychainSessionStore store(again);
    std::optional<std::string> read;
    store.read("sb-x-auth-token", [&](std::optional<std::string> secret) { read = std::move(secret); });
    // Waits for a secret and not just for an answer, so a read that gives none fails here.
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }, 5000));
    EXPECT_EQ(read, "session");
    store.remove("sb-x-auth-token");
    EXPECT_TRUE(waitUntil([&] { return !Answers::read(keychain, "sb-x-auth-token").secret; }, 5000));
}

}   // namespace
