/*
 * Checks how JSON records are written to disk, read back and decoded into typed values. A write
 * either replaces the whole record or throws and leaves the old one in place, and in both cases no
 * extra file may remain in the folder. Reading reports every kind of unusable file as an empty
 * result instead of throwing. Decoding is tested apart from files, on JSON parsed from strings.
 */
#include "Kit/JsonRecord.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Reads the raw text without going through JsonRecord, so that indentation, key order and the
// final newline can be compared.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Record {
    std::string name;
    double size = 0;
    std::optional<bool> flag;
};

// A required field that is missing or a field of the wrong type gives nullopt here, not an
// exception that reaches the caller.
std::optional<Record> decodeRecord(const nlohmann::json& j)
{
    return JsonRecord::decode(j, [](const nlohmann::json& o) {
        return Record{JsonRecord::string(o, "name"), JsonRecord::number(o, "size"), JsonRecord::optionalBoolean(o, "flag")};
    });
}

}   // namespace

TEST(JsonRecordTest, WritesPrettySortedAndLeavesNoTemporaryBehind)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "pet.json";
    JsonRecord::write(file, {{"zeta", 1}, {"alpha", "a"}, {"mid", true}});
    EXPECT_EQ(slurp(file), "{\n  \"alpha\": \"a\",\n  \"mid\": true,\n  \"zeta\": 1\n}\n");
    // The second write has fewer keys, so reading back only alpha shows that records are replaced
    // and not merged.
    JsonRecord::write(file, {{"alpha", "b"}});
    EXPECT_EQ(JsonRecord::read(file), nlohmann::json({{"alpha", "b"}}));
    // The single entry is pet.json itself; a temporary file left by either write would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path().toStdString()), fs::directory_iterator()), 1);
}

TEST(JsonRecordTest, FailedWriteThrowsAndKeepsTheOldRecord)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "missing-folder" / "pet.json";
    // The parent folder must already exist, since write does not create it.
    EXPECT_THROW(JsonRecord::write(file, {{"a", 1}}), fs::filesystem_error);

    const fs::path target = fs::path(dir.path().toStdString()) / "taken";
    fs::create_directory(target);   // rename onto a folder fails
    fs::create_directory(target / "inside");
    EXPECT_THROW(JsonRecord::write(target, {{"a", 1}}), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    // Counts only the top level, so the one entry is the folder "taken" and "inside" does not
    // matter. A temporary file left after the failed rename would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path().toStdString()), fs::directory_iterator()), 1);
}

TEST(JsonRecordTest, UnreadableRecordsCountAsAbsent)
{
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    // Each unnamed stream is closed at the end of its statement, so the text is on disk before the
    // loop reads it.
    std::ofstream(root / "broken.json") << "{\"a\": ";
    std::ofstream(root / "empty.json");
    // 1e999 is well-formed JSON but does not fit a double, so the parser rejects it.
    std::ofstream(root / "huge.json") << R"({"size": 1e999})";
    fs::create_directory(root / "folder.json");
    ASSERT_EQ(::mkfifo((root / "fifo.json").c_str(), 0600), 0);   // would block a reader forever
    fs::create_symlink("/dev/zero", root / "zero.json");          // would never end
    // A regular file that claims 0 bytes and holds gigabytes: only the limit may be read from it.
    fs::create_symlink("/proc/self/pagemap", root / "claims-empty.json");
    for (const char* name : {"broken.json", "empty.json", "huge.json", "folder.json", "absent.json", "fifo.json",
                             "zero.json", "claims-empty.json"})
        EXPECT_FALSE(JsonRecord::read(root / name)) << name;
}

TEST(JsonRecordTest, ARecordTooLargeToReadBackIsNotWritten)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "pet.json";
    JsonRecord::write(file, {{"name", "Tom"}});
    // A try block instead of EXPECT_THROW, because the error code and the message are checked as
    // well.
    try {
        // 17 << 20 is 17,825,792 characters, above the size that a record may have.
        JsonRecord::write(file, {{"name", std::string(17 << 20, 'x')}});
        FAIL() << "a 17 MB record was written";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::file_too_large);
        EXPECT_NE(std::string(e.what()).find("record too large"), std::string::npos) << e.what();
    }
    EXPECT_EQ(JsonRecord::read(file), nlohmann::json({{"name", "Tom"}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path().toStdString()), fs::directory_iterator()), 1);
}

struct DecodeCase { const char* name; const char* json; bool decodes; };
class JsonRecordDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(JsonRecordDecode, IsStrictAboutTypes)
{
    // The text of each case must be valid JSON, as parse throws otherwise; only the decoding is
    // under test.
    const nlohmann::json j = nlohmann::json::parse(GetParam().json);
    EXPECT_EQ(decodeRecord(j).has_value(), GetParam().decodes);
}

// Null counts as absent for an optional field, but a value of another type, such as 1 for a
// boolean, fails the whole record. The names become test names, so they may hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, JsonRecordDecode, testing::Values(
    DecodeCase{"Complete", R"({"name":"Tom","size":2.5,"flag":true})", true},
    DecodeCase{"OptionalAbsent", R"({"name":"Tom","size":2})", true},
    DecodeCase{"OptionalNull", R"({"name":"Tom","size":2,"flag":null})", true},
    DecodeCase{"ExtraKeysIgnored", R"({"name":"Tom","size":2,"other":[1]})", true},
    DecodeCase{"MissingRequired", R"({"name":"Tom"})", false},
    DecodeCase{"NumberAsString", R"({"name":"Tom","size":"2"})", false},
    DecodeCase{"StringAsNumber", R"({"name":1,"size":2})", false},
    DecodeCase{"BoolAsNumber", R"({"name":"Tom","size":true})", false},
    DecodeCase{"WrongOptionalType", R"({"name":"Tom","size":2,"flag":1})", false},
    DecodeCase{"NotAnObject", R"([1,2])", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonRecordTest, IntegersMustBeWhole)
{
    // 3.0 passes because its value is whole, though it is stored as a floating-point number.
    // "beyond" is 2^64 - 1, which the parser keeps as unsigned; a plain cast to int64_t would turn
    // it into -1.
    const nlohmann::json j = nlohmann::json::parse(
        R"({"a":3,"b":3.0,"c":3.5,"d":"3","max":9223372036854775807,"beyond":18446744073709551615})");
    EXPECT_EQ(JsonRecord::integer(j, "a"), 3);
    EXPECT_EQ(JsonRecord::integer(j, "b"), 3);
    EXPECT_THROW((void)JsonRecord::integer(j, "c"), JsonRecord::DecodeError);
    EXPECT_THROW((void)JsonRecord::integer(j, "d"), JsonRecord::DecodeError);
    EXPECT_EQ(JsonRecord::integer(j, "max"), INT64_MAX);
    EXPECT_THROW((void)JsonRecord::integer(j, "beyond"), JsonRecord::DecodeError);
}
