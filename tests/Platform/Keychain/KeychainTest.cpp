#include "Platform/Keychain/Keychain.h"

#include "Platform/HostedClient/KeychainSessionStore.h"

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
        if (!keychain.isAvailable())
            GTEST_SKIP() << "no Secret Service on the session bus (scripts/test starts one with gnome-keyring)";
    }
    void TearDown() override
    {
        for (const char* account : {"a", "b", "sb-x-auth-token"})
            keychain.remove(QString::fromLatin1(account));
    }

    Platform::Keychain keychain{freshService()};
};

TEST_F(KeychainTest, KeepsOneSecretPerAccountAndReplacesIt)
{
    EXPECT_EQ(keychain.read("a"), std::nullopt);
    ASSERT_TRUE(keychain.write("a", "first"));
    ASSERT_TRUE(keychain.write("b", R"({"access_token":"é ✓","n":1})"));
    ASSERT_TRUE(keychain.write("a", "second"));
    EXPECT_EQ(keychain.read("a"), "second");
    EXPECT_EQ(keychain.read("b"), R"({"access_token":"é ✓","n":1})");

    // Another service's items are apart, also under the same account name.
    Platform::Keychain other(freshService());
    EXPECT_EQ(other.read("a"), std::nullopt);

    EXPECT_TRUE(keychain.remove("a"));
    EXPECT_EQ(keychain.read("a"), std::nullopt);
    EXPECT_TRUE(keychain.remove("a"));   // nothing left to remove
    EXPECT_EQ(keychain.read("b"), R"({"access_token":"é ✓","n":1})");
}

TEST_F(KeychainTest, AKeptSessionOutlivesTheStoreThatWroteIt)
{
    {
        Platform::KeychainSessionStore store(keychain);
        EXPECT_TRUE(store.write("sb-x-auth-token", "session"));
    }
    Platform::Keychain again(keychain.service());
    Platform::KeychainSessionStore store(again);
    EXPECT_EQ(store.read("sb-x-auth-token"), "session");
    store.remove("sb-x-auth-token");
    EXPECT_EQ(keychain.read("sb-x-auth-token"), std::nullopt);
}

}   // namespace
