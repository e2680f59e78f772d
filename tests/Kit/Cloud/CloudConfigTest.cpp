/*
 * Checks how CloudConfig::current picks the server address and key from two sources, a process
 * environment and an optional map of bundled values. Each ConfigCase holds both inputs and the
 * expected result, small helpers build them, and one parameterized test runs the whole table, so a
 * new rule usually needs just a new row. An expected std::nullopt means that no usable pair could
 * be put together. Equality of two configurations is checked apart from the table.
 */
#include "Kit/Cloud/CloudConfig.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct ConfigCase {
    const char* name;
    std::optional<QVariantMap> info;
    QStringList environment;   // NAME=value
    std::optional<CloudConfig> expected;
};

QProcessEnvironment environment(const QStringList& pairs)
{
    // Starts empty and not as a copy of the system environment, so variables set on the machine
    // can't change a result.
    QProcessEnvironment env;
    // Splits at the first equals sign only: "A=b=c" gives the name A and the value "b=c".
    for (const QString& pair : pairs)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    return env;
}

const QVariantMap bundle{{"SupabaseURL", "https://abc.supabase.co"}, {"SupabaseKey", "sb_publishable_abc"}};

QVariantMap bundleWith(const char* key, const QVariant& value)
{
    QVariantMap info = bundle;
    info[key] = value;
    return info;
}

CloudConfig config(const char* url, const char* key)
{
    return CloudConfig{QUrl(url), key};
}

class CloudConfigCurrent : public testing::TestWithParam<ConfigCase> {};

}   // namespace

TEST_P(CloudConfigCurrent, PrefersTheEnvironmentPartByPart)
{
    const ConfigCase& c = GetParam();
    const std::optional<CloudConfig> result = CloudConfig::current(environment(c.environment), c.info);
    // Stops the test on a mismatch, because the lines below dereference c.expected whenever result
    // holds a value.
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (result) {
        EXPECT_EQ(result->url, c.expected->url);
        EXPECT_EQ(result->key, c.expected->key);
    }
}

// An environment value replaces its bundled part only if it is usable after trimming:
// "localhost:54321" has no host, since localhost is read as the scheme, so the bundled address
// stays. The bundle counts only as a whole: with the key REPLACE_ME_KEY its good address is
// dropped too, and an environment key alone then gives no result.
INSTANTIATE_TEST_SUITE_P(Cases, CloudConfigCurrent, testing::Values(
    ConfigCase{"BundlePair", bundle, {}, config("https://abc.supabase.co", "sb_publishable_abc")},
    ConfigCase{"EnvironmentKey", bundle, {"TESSIV_SUPABASE_KEY=env-key"}, config("https://abc.supabase.co", "env-key")},
    ConfigCase{"EnvironmentAddress", bundle, {"TESSIV_SUPABASE_URL=http://127.0.0.1:54321"},
        config("http://127.0.0.1:54321", "sb_publishable_abc")},
    ConfigCase{"Placeholders", QVariantMap{{"SupabaseURL", "REPLACE_ME_URL"}, {"SupabaseKey", "REPLACE_ME"}}, {}, std::nullopt},
    ConfigCase{"PlaceholderKeyDropsTheBundleAddress", bundleWith("SupabaseKey", "REPLACE_ME_KEY"),
        {"TESSIV_SUPABASE_KEY=env-key"}, std::nullopt},
    ConfigCase{"EnvironmentOnly", std::nullopt, {"TESSIV_SUPABASE_URL=https://e.example", "TESSIV_SUPABASE_KEY=k"},
        config("https://e.example", "k")},
    ConfigCase{"NothingAtAll", std::nullopt, {}, std::nullopt},
    ConfigCase{"BlankEnvironmentIsAbsent", bundle, {"TESSIV_SUPABASE_KEY=   ", "TESSIV_SUPABASE_URL=\t"},
        config("https://abc.supabase.co", "sb_publishable_abc")},
    ConfigCase{"BlankPlaceholderInEnvironmentIsAbsent", bundle, {"TESSIV_SUPABASE_KEY=  REPLACE_ME  "},
        config("https://abc.supabase.co", "sb_publishable_abc")},
    ConfigCase{"ValuesAreTrimmed", bundleWith("SupabaseKey", "\n key \t"), {"TESSIV_SUPABASE_URL= https://t.example\n"},
        config("https://t.example", "key")},
    ConfigCase{"EnvironmentAddressNotAUrlIsIgnored", bundle, {"TESSIV_SUPABASE_URL=not a url"},
        config("https://abc.supabase.co", "sb_publishable_abc")},
    ConfigCase{"AddressWithoutHostIsIgnored", bundle, {"TESSIV_SUPABASE_URL=localhost:54321"},
        config("https://abc.supabase.co", "sb_publishable_abc")},
    ConfigCase{"AddressAsNumber", bundleWith("SupabaseURL", 42), {}, std::nullopt},
    ConfigCase{"KeyAsBoolean", bundleWith("SupabaseKey", true), {"TESSIV_SUPABASE_URL=https://e.example"}, std::nullopt},
    ConfigCase{"BundleWithoutKeys", QVariantMap{}, {"TESSIV_SUPABASE_KEY=k"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CloudConfigTest, EqualWhenBothPartsAre)
{
    EXPECT_EQ(config("https://a.example", "k"), config("https://a.example", "k"));
    EXPECT_FALSE(config("https://a.example", "k") == config("https://a.example", "j"));
    EXPECT_FALSE(config("https://a.example", "k") == config("https://b.example", "k"));
}
