/*
 * Exercises a settings store that keeps each domain as one JSON file in a folder. Many tests write
 * through one object and open a second on the same folder, since only the second shows what
 * reached the disk. A read looks in the volatile layer, then in the stored values, then in the
 * registered defaults, and only the stored values are saved. The later tests put damaged or
 * unusual files in place and check that the store still starts and can save again.
 */
#include "Platform/Defaults/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <sys/stat.h>

using Platform::Defaults;

namespace {

// Gives an empty array when the file cannot be opened, so a check that some text is absent also
// passes without a file.
QByteArray fileText(const QTemporaryDir& dir, const QString& domain = QString(Defaults::standardDomain))
{
    QFile file(dir.filePath(domain + ".json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}   // namespace

TEST(DefaultsTest, EveryKindReadsBackWithItsKindFromTheFile)
{
    QTemporaryDir dir;
    const QVariantMap nested{{"list", QVariantList{1, 2.5, "x"}}, {"flag", false}};
    {
        // This writer is destroyed before the reader below opens, so the values read can only come
        // from the file.
        Defaults d(QString(Defaults::standardDomain), dir.path());
        d.setBoolean("flag", true);
        d.setInteger("count", 3);
        d.setNumber("ratio", 2.75);
        // A whole number stored as a double must not come back as an integer, though both could be
        // written as 100.
        d.setNumber("whole", 100.0);
        d.setString("text", "Grüße, \"quoted\"");
        // The length is given because the data starts with a NUL; 0xff cannot occur in UTF-8 text,
        // so the bytes need an encoding in JSON.
        d.setData("bytes", QByteArray("\0\xff{}", 4));
        EXPECT_TRUE(d.setObject("nested", nested));
    }
    const Defaults d(QString(Defaults::standardDomain), dir.path());
    EXPECT_TRUE(d.boolean("flag"));
    EXPECT_EQ(d.integer("count"), 3);
    EXPECT_EQ(d.object("count")->typeId(), QMetaType::LongLong);
    EXPECT_EQ(d.number("ratio"), 2.75);
    EXPECT_EQ(d.integer("ratio"), 2);
    EXPECT_EQ(d.object("whole")->typeId(), QMetaType::Double);
    EXPECT_EQ(d.string("text"), QString("Grüße, \"quoted\""));
    EXPECT_EQ(d.data("bytes"), QByteArray("\0\xff{}", 4));
    const QVariant readNested = *d.object("nested");
    EXPECT_EQ(readNested.toMap().value("list").toList().at(0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(readNested.toMap().value("list").toList().at(1).toDouble(), 2.5);
    EXPECT_EQ(readNested.toMap().value("flag").typeId(), QMetaType::Bool);
}

struct MismatchCase {
    const char* name;
    QVariant stored;
    bool boolean;
    qint64 integer;
    double number;
    bool hasString;
    bool hasData;
};

class DefaultsMismatch : public testing::TestWithParam<MismatchCase> {};

TEST_P(DefaultsMismatch, AValueOfAnotherKindReadsAsTheNeutralValue)
{
    const MismatchCase& c = GetParam();
    QTemporaryDir dir;
    Defaults d(QString(Defaults::standardDomain), dir.path());
    ASSERT_TRUE(d.setObject("key", c.stored));
    EXPECT_EQ(d.boolean("key"), c.boolean);
    EXPECT_EQ(d.integer("key"), c.integer);
    EXPECT_EQ(d.number("key"), c.number);
    EXPECT_EQ(d.string("key").has_value(), c.hasString);
    EXPECT_EQ(d.data("key").has_value(), c.hasData);
}

// Numbers convert between integer and double, but flags, texts and data are not reinterpreted: 1
// is not true, and "1" is not 1. -7.9 is cut towards zero to -7, not rounded down to -8. 1e300
// lies far beyond the 64-bit range of about 9.2e18 and gives 0 as an integer, while it stays
// readable as a number.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultsMismatch, testing::Values(
    MismatchCase{"Flag", true, true, 0, 0, false, false},
    MismatchCase{"Integer", 1, false, 1, 1, false, false},
    MismatchCase{"Double", -7.9, false, -7, -7.9, false, false},
    MismatchCase{"HugeDouble", 1e300, false, 0, 1e300, false, false},
    MismatchCase{"TextOfANumber", QString("1"), false, 0, 0, true, false},
    MismatchCase{"TextTrue", QString("true"), false, 0, 0, true, false},
    MismatchCase{"Data", QByteArray("1"), false, 0, 0, false, true},
    MismatchCase{"List", QVariantList{true}, false, 0, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultsTest, RegisteredDefaultsAnswerUntilAValueIsStoredAndAreNeverWritten)
{
    QTemporaryDir dir;
    Defaults d(QString(Defaults::standardDomain), dir.path());
    d.registerDefaults({{"shown", true}, {"height", 100.0}});
    EXPECT_TRUE(d.boolean("shown"));
    // `contains` asks for a stored value only, so a registered default does not count.
    EXPECT_FALSE(d.contains("shown"));
    EXPECT_FALSE(QFile::exists(dir.filePath("com.halvane.tessiv.json")));

    d.setBoolean("shown", false);
    EXPECT_FALSE(d.boolean("shown"));
    // Storing one key writes the file, but the other key's registered default must not slip in
    // with it.
    EXPECT_FALSE(fileText(dir).contains("height"));
    d.remove("shown");
    EXPECT_TRUE(d.boolean("shown"));
    // The domain is still there, only empty: an empty map, not the missing value that an unknown
    // domain gives.
    EXPECT_EQ(d.persistentDomain(d.domain()), QVariantMap());

    const Defaults reopened(QString(Defaults::standardDomain), dir.path());
    EXPECT_FALSE(reopened.object("height").has_value());
}

TEST(DefaultsTest, TheVolatileLayerIsReadFirstAndNeverSaved)
{
    QTemporaryDir dir;
    Defaults d(QString(Defaults::standardDomain), dir.path());
    d.setString("settingsTab", QStringLiteral("pet"));
    int changes = 0;
    // Connected after the first store, so the 3 counted below are the setting of the layer, the
    // store beneath it and the removal of the layer. The middle one is signalled although the
    // visible value stays the same.
    QObject::connect(&d, &Defaults::changed, [&changes] { ++changes; });

    d.setVolatileDomain({{"settingsTab", QStringLiteral("friends")}});
    EXPECT_EQ(d.string("settingsTab"), QStringLiteral("friends"));
    // A setter stores beneath the layer, which keeps answering.
    d.setString("settingsTab", QStringLiteral("account"));
    EXPECT_EQ(d.string("settingsTab"), QStringLiteral("friends"));
    EXPECT_FALSE(fileText(dir).contains("friends"));

    d.removeVolatileDomain();
    EXPECT_EQ(d.string("settingsTab"), QStringLiteral("account"));
    EXPECT_EQ(changes, 3);
    const Defaults reopened(QString(Defaults::standardDomain), dir.path());
    EXPECT_EQ(reopened.string("settingsTab"), QStringLiteral("account"));
}

TEST(DefaultsTest, ChangedFollowsEveryChangeAndNothingElse)
{
    QTemporaryDir dir;
    Defaults d(QString(Defaults::standardDomain), dir.path());
    QSignalSpy spy(&d, &Defaults::changed);
    d.setInteger("n", 1);
    // Storing the same value and kind again is no change.
    d.setInteger("n", 1);
    EXPECT_EQ(spy.count(), 1);
    d.setNumber("n", 1.0);   // same number, another kind: a change
    d.setBoolean("n", true);
    EXPECT_EQ(spy.count(), 3);
    // JSON has no NaN, so the store refuses it: the stored true stays and no signal is sent.
    d.setNumber("n", std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(d.boolean("n"));
    EXPECT_EQ(spy.count(), 3);
    d.remove("n");
    d.remove("n");
    EXPECT_EQ(spy.count(), 4);
    d.registerDefaults({{"n", 2}});
    EXPECT_EQ(spy.count(), 5);
    d.registerDefaults({{"n", 2}});   // registered before: nothing changes
    d.registerDefaults({});
    EXPECT_EQ(spy.count(), 5);
    d.registerDefaults({{"n", 2.0}});
    EXPECT_EQ(spy.count(), 6);

    // Inside a list as well, 1, true and "1" are different values.
    d.setObject("list", QVariantList{1});
    d.setObject("list", QVariantList{true});
    d.setObject("list", QVariantList{"1"});
    EXPECT_EQ(spy.count(), 9);
    EXPECT_EQ(Defaults(QString(Defaults::standardDomain), dir.path()).object("list")->toList().at(0).typeId(), QMetaType::QString);
}

TEST(DefaultsTest, AFailedSaveKeepsTheValuesAndTheOldFile)
{
    QTemporaryDir dir;
    Defaults d(QString(Defaults::standardDomain), dir.path());
    d.setString("kept", "old");
    const QByteArray before = fileText(dir);
    ASSERT_FALSE(before.isEmpty());

    // The save goes beside the file and renames over it; a folder in its place refuses that.
    const QString path = dir.filePath("com.halvane.tessiv.json");
    // The old file survives as `saved`, and the folder now holding its name makes the rename fail.
    ASSERT_TRUE(QFile::rename(path, dir.filePath("saved")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("com.halvane.tessiv.json"));
    d.setString("kept", "new");
    EXPECT_EQ(d.string("kept"), QString("new"));
    EXPECT_TRUE(QFileInfo(path).isDir());

    ASSERT_TRUE(QDir(path).removeRecursively());
    d.setString("other", "x");   // the next change saves everything
    const Defaults reopened(QString(Defaults::standardDomain), dir.path());
    // `kept` was not set again, so this shows that a save writes the whole domain and not only the
    // last change.
    EXPECT_EQ(reopened.string("kept"), QString("new"));
    // The two are `saved` and the new file; hidden files are listed so that a temporary one would
    // be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);   // no temporary left
}

TEST(DefaultsTest, AChangeThatTheFileCouldNotReadBackIsRefused)
{
    QTemporaryDir dir;
    Defaults d(QString(Defaults::standardDomain), dir.path());
    ASSERT_TRUE(d.setString("kept", "old"));
    ASSERT_TRUE(d.setData("list", QByteArray(1024, 'x')));
    const QByteArray before = fileText(dir);
    QSignalSpy changed(&d, &Defaults::changed);

    // 13 MiB of data is 17 MiB of base64, past the 16 MiB that a start reads.
    EXPECT_FALSE(d.setData("list", QByteArray(13 * 1024 * 1024, 'x')));
    QVariant deep = QVariantList{1};
    for (int i = 0; i < 200; ++i)   // each level is two levels of JSON
        deep = QVariantList{deep};
    EXPECT_FALSE(d.setObject("deep", deep));
    // A refused change leaves the value and the file as they were and sends no signal, as though
    // it had not been tried.
    EXPECT_EQ(d.data("list"), QByteArray(1024, 'x'));
    EXPECT_FALSE(d.contains("deep"));
    EXPECT_EQ(fileText(dir), before);
    EXPECT_EQ(changed.count(), 0);

    // What fits is still saved, and the file reads back whole.
    EXPECT_TRUE(d.setData("list", QByteArray(11 * 1024 * 1024, 'x')));
    const Defaults reopened(QString(Defaults::standardDomain), dir.path());
    EXPECT_EQ(reopened.string("kept"), QString("old"));
    // 11 MiB is about 14.7 MiB in base64 and so stays under the 16 MiB limit.
    EXPECT_EQ(reopened.data("list")->size(), 11 * 1024 * 1024);
}

TEST(DefaultsTest, UnreadableEntriesAreSkippedAndTheRestIsKept)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("com.halvane.tessiv.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An entry is a key with an object of exactly one kind tag. Only `good` qualifies: `plain` has
    // no tag, `twoKinds` has two, `badData` is not base64, and the text inside `badList` spoils
    // its whole list.
    file.write(R"({"good": {"integer": 4}, "plain": 4, "twoKinds": {"bool": true, "string": "x"},
                  "badData": {"data": "***"}, "badList": {"array": [{"real": "1"}]}})");
    file.close();
    const Defaults d(QString(Defaults::standardDomain), dir.path());
    EXPECT_EQ(d.integer("good"), 4);
    EXPECT_EQ(d.persistentDomain(d.domain())->keys(), QStringList{"good"});

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();
    EXPECT_EQ(Defaults(QString(Defaults::standardDomain), dir.path()).persistentDomain(QString(Defaults::standardDomain)), QVariantMap());
}

TEST(DefaultsTest, AnUnreadableFileIsMovedAsideBeforeTheNextSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("com.halvane.tessiv.json");
    // The second round overwrites the file that the first saved. `[1, 2]` is valid JSON but not an
    // object, so it is moved aside as well, and because the first name is taken it gets the suffix
    // `-2`.
    for (const QByteArray& broken : {QByteArray("{ not json"), QByteArray("[1, 2]")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(broken);
        file.close();
        Defaults d(QString(Defaults::standardDomain), dir.path());
        d.setBoolean("fresh", true);
        EXPECT_TRUE(Defaults(QString(Defaults::standardDomain), dir.path()).boolean("fresh"));
    }
    QFile first(path + ".unreadable");
    QFile second(path + ".unreadable-2");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "{ not json");
    EXPECT_EQ(second.readAll(), "[1, 2]");
}

TEST(DefaultsTest, EntriesItCannotReadAreWrittenBackUnchanged)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("com.halvane.tessiv.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 18446744073709551615 is 2^64 - 1 and too large for a signed 64-bit integer; `date` and `url`
    // are tags the store does not read. Such entries stay hidden from readers but are kept for the
    // next save, unless the key itself is set or removed.
    file.write(R"({"beyond": {"integer": 18446744073709551615}, "future": {"date": [1, {"x": null}]},
                  "replaced": {"url": "a"}, "removed": 7, "good": {"integer": 4}})");
    file.close();
    {
        Defaults d(QString(Defaults::standardDomain), dir.path());
        EXPECT_EQ(d.persistentDomain(d.domain())->keys(), QStringList{"good"});
        d.setString("replaced", "b");
        d.remove("removed");
        d.setInteger("good", 5);
    }
    const nlohmann::json saved = nlohmann::json::parse(fileText(dir).toStdString());
    EXPECT_EQ(saved, nlohmann::json::parse(R"({"beyond": {"integer": 18446744073709551615},
        "future": {"date": [1, {"x": null}]}, "replaced": {"string": "b"}, "good": {"integer": 5}})"));
}

TEST(DefaultsTest, OnlyARegularFileOfSaneDepthIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("com.halvane.tessiv.json");
    // Each level is one of our lists: a tag object around an array.
    std::string deep = R"({"deep": )";
    for (int i = 0; i < 10000; ++i)
        deep += R"({"array": [)";
    for (int i = 0; i < 10000; ++i)
        deep += "]}";
    deep += "}";
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"nested 10000 deep", [&] { QFile f(path); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write(deep.data(), qint64(deep.size())); }},
        {"link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", path)); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
    };
    // The other two would hang a plain read: /dev/zero never ends, and opening a FIFO waits for a
    // writer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the former case's `.unreadable` file, which would satisfy the check below by
        // itself.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        c.make();
        Defaults d(QString(Defaults::standardDomain), dir.path());
        EXPECT_EQ(d.persistentDomain(d.domain()), QVariantMap());
        EXPECT_TRUE(QFileInfo::exists(path + ".unreadable"));   // moved aside, nothing lost
        d.setBoolean("fresh", true);
        EXPECT_TRUE(Defaults(QString(Defaults::standardDomain), dir.path()).boolean("fresh"));
    }
}

TEST(DefaultsTest, NamedDomainsAreSeparateFiles)
{
    QTemporaryDir dir;
    Defaults former(QStringLiteral("com.halvane.ledgeling"), dir.path());
    former.setString("purrSound", "marram");
    const Defaults current(QString(Defaults::standardDomain), dir.path());
    EXPECT_FALSE(current.string("purrSound").has_value());
    EXPECT_EQ(current.persistentDomain("com.halvane.ledgeling"), (QVariantMap{{"purrSound", "marram"}}));
    EXPECT_FALSE(current.persistentDomain("Ledgeling").has_value());
    // A name that is a path or starts with a dot gets the same answer as a domain without a file.
    EXPECT_FALSE(current.persistentDomain("../com.halvane.ledgeling").has_value());
    EXPECT_FALSE(current.persistentDomain(".hidden").has_value());
}
