/*
 * Checks the records exchanged with the cloud service in both directions. Decoding tables feed
 * JSON text to a record's fromJson and expect either an equal record or a refusal, and encoding
 * tables compare the exact text that toJson writes. Both share the sample ids, the sample pet and
 * the case naming defined at the top. The remaining tests cover lists, enumeration texts, dates,
 * write-and-read-back and values derived from records.
 */
#include "Kit/Cloud/Board.h"
#include "Kit/Cloud/BoardRow.h"
#include "Kit/Cloud/CloudJson.h"
#include "Kit/Cloud/FriendEntry.h"
#include "Kit/Cloud/FriendRequestOutcome.h"
#include "Kit/Cloud/PetChanges.h"
#include "Kit/Cloud/PetRow.h"
#include "Kit/Cloud/PettingResult.h"
#include "Kit/Cloud/Profile.h"
#include "Kit/Cloud/ServerPet.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

// One id is parsed from small letters and the other from capitals, so both spellings are covered
// on the way in. Ids are written in capitals, which is why the encoding cases show this one as in
// aUpper.
const Uuid a = *Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e"));
const Uuid b = *Uuid::parse(std::string_view("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
constexpr const char* aUpper = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// The record, or none when decoding failed as the whole reply would.
template <class Record>
std::optional<Record> decoded(const std::string& text)
{
    // Only a DecodeError counts as a refusal. An exception of another type leaves this function
    // and fails the test, so it can't pass for an expected std::nullopt.
    try {
        return Record::fromJson(nlohmann::json::parse(text));
    } catch (const JsonRecord::DecodeError&) {
        return std::nullopt;
    }
}

template <class Record>
struct DecodeCase {
    const char* name;
    std::string json;
    // std::nullopt means that the record must be refused, not that it decodes to something empty.
    std::optional<Record> expected;
};

// Shared body for the decoding tests. TEST_P needs a plain class name, so each record gets an
// alias of this template and a test of one line that calls check().
template <class Record>
class Decodes : public testing::TestWithParam<DecodeCase<Record>> {
protected:
    void check()
    {
        // GetParam comes from a base class that depends on Record, so it is found only through
        // this->.
        const DecodeCase<Record>& c = this->GetParam();
        EXPECT_EQ(decoded<Record>(c.json), c.expected) << c.json;
    }
};

// GoogleTest builds the test's name from this text, so names must be unique within a suite and
// hold just letters, digits and underscores.
auto caseName = [](const auto& info) { return std::string(info.param.name); };

// A ServerPet JSON object with one key replaced ("null" for null) or removed (nullptr).
std::string petJson(const std::string& key = {}, const char* value = "")
{
    // Holds the key "extra", which ServerPet doesn't know, so the cases built from this text that
    // succeed also show that unknown keys are skipped.
    nlohmann::ordered_json o = nlohmann::ordered_json::parse(
        R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","kind":"photo","name":"Miso","species":"cat",)"
        R"("is_cutout":true,"image_path":"a/b.png","xp":120,"image_version":"v2","extra":1})");
    // With no key given the object stays as it is. A value is parsed as JSON, so a text needs its
    // own quotes inside the C++ string: "\"bird\"" is a text, "1" a number.
    if (!key.empty()) {
        if (value)
            o[key] = nlohmann::ordered_json::parse(value);
        else
            o.erase(key);
    }
    return o.dump();
}

// The decoded form of petJson() without changes. Keep the two in step, since decoding cases
// compare against this pet or a changed copy of it.
const ServerPet miso{a, ServerPet::Kind::photo, "Miso", Species::cat, true, "a/b.png", 120, "v2"};

// Takes the pet by value, so the change lands on a copy and the shared miso stays as it is for
// other cases.
ServerPet with(ServerPet pet, const std::function<void(ServerPet&)>& change)
{
    change(pet);
    return pet;
}

}   // namespace

using ProfileDecodes = Decodes<Profile>;
TEST_P(ProfileDecodes, Strictly) { check(); }
// id and pet_slots are required, and a null counts as absent: harmless for username, a refusal for
// pet_slots. An absent username_removed reads as false, but a text there is refused and not
// converted. Whole numbers may be written as 2.0, while 2.5 and "2" fail. 9223372036854775808 is
// one more than a signed 64-bit integer can hold and must be refused, not wrapped round to a
// negative number.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileDecodes, testing::Values(
    DecodeCase<Profile>{"Full", R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","username":"mia","pet_slots":3,"username_removed":true,"x":null})",
        Profile{a, "mia", 3, true}},
    DecodeCase<Profile>{"NoUsernameRemovedIsFalse", R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","pet_slots":1})",
        Profile{a, std::nullopt, 1, false}},
    DecodeCase<Profile>{"NullUsernameRemovedIsFalse", R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","pet_slots":1,"username_removed":null})",
        Profile{a, std::nullopt, 1, false}},
    DecodeCase<Profile>{"NullUsernameIsAbsent", R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","username":null,"pet_slots":1})",
        Profile{a, std::nullopt, 1, false}},
    DecodeCase<Profile>{"WholeFloatIsAnInteger", R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","pet_slots":2.0})",
        Profile{a, std::nullopt, 2, false}},
    DecodeCase<Profile>{"NoPetSlots", R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e"})", std::nullopt},
    DecodeCase<Profile>{"NullPetSlots", R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","pet_slots":null})", std::nullopt},
    DecodeCase<Profile>{"FractionalPetSlots", R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","pet_slots":2.5})", std::nullopt},
    DecodeCase<Profile>{"PetSlotsAsText", R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","pet_slots":"2"})", std::nullopt},
    DecodeCase<Profile>{"PetSlotsOutOfRange", R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","pet_slots":9223372036854775808})", std::nullopt},
    DecodeCase<Profile>{"UsernameRemovedAsText", R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","pet_slots":1,"username_removed":"no"})", std::nullopt},
    DecodeCase<Profile>{"IdNotAUuid", R"({"id":"{0f8fad5b-d9cb-469f-a165-70867728950e}","pet_slots":1})", std::nullopt},
    DecodeCase<Profile>{"NotAnObject", R"([1])", std::nullopt}),
    caseName);

using ServerPetDecodes = Decodes<ServerPet>;
TEST_P(ServerPetDecodes, Strictly) { check(); }
// Just the two image keys may be absent or null. Kind and species must match their raw texts
// exactly, so "Photo" and "CAT" are refused, and so is an unlisted word like "bird": it doesn't
// fall back to Species::unknown, which has a text of its own. The xp cases sit on both sides of
// the limit, with INT64_MAX accepted and the next number refused.
INSTANTIATE_TEST_SUITE_P(Cases, ServerPetDecodes, testing::Values(
    DecodeCase<ServerPet>{"FullWithUnknownKey", petJson(), miso},
    DecodeCase<ServerPet>{"NoPictureKeys", nlohmann::json{{"id", aUpper}, {"kind", "default"}, {"name", "Dedur"},
        {"species", "unknown"}, {"is_cutout", false}, {"xp", 0}}.dump(),
        ServerPet{a, ServerPet::Kind::defaultPet, "Dedur", Species::unknown, false, std::nullopt, 0, std::nullopt}},
    DecodeCase<ServerPet>{"NullPicturePath", petJson("image_path", "null"), with(miso, [](ServerPet& p) { p.imagePath.reset(); })},
    DecodeCase<ServerPet>{"LargestXP", petJson("xp", "9223372036854775807"), with(miso, [](ServerPet& p) { p.xp = INT64_MAX; })},
    DecodeCase<ServerPet>{"XPPastTheRange", petJson("xp", "9223372036854775808"), std::nullopt},
    DecodeCase<ServerPet>{"NoXP", petJson("xp", nullptr), std::nullopt},
    DecodeCase<ServerPet>{"NullName", petJson("name", "null"), std::nullopt},
    DecodeCase<ServerPet>{"CutoutAsNumber", petJson("is_cutout", "1"), std::nullopt},
    DecodeCase<ServerPet>{"UnknownKind", petJson("kind", R"("sticker")"), std::nullopt},
    DecodeCase<ServerPet>{"KindInCapitals", petJson("kind", R"("Photo")"), std::nullopt},
    DecodeCase<ServerPet>{"UnknownSpecies", petJson("species", R"("bird")"), std::nullopt},
    DecodeCase<ServerPet>{"SpeciesInCapitals", petJson("species", R"("CAT")"), std::nullopt},
    DecodeCase<ServerPet>{"VersionAsNumber", petJson("image_version", "2"), std::nullopt}),
    caseName);

using PettingResultDecodes = Decodes<PettingResult>;
TEST_P(PettingResultDecodes, Strictly) { check(); }
// The cases refuse a reply without its level and one whose pet_id is null, so no result is built
// with a made-up value in their place.
INSTANTIATE_TEST_SUITE_P(Cases, PettingResultDecodes, testing::Values(
    DecodeCase<PettingResult>{"Full", R"({"pet_id":"0f8fad5b-d9cb-469f-a165-70867728950e","xp_gained":6,"xp":106,"level":2})",
        PettingResult{a, 6, 106, 2}},
    DecodeCase<PettingResult>{"NoLevel", R"({"pet_id":"0f8fad5b-d9cb-469f-a165-70867728950e","xp_gained":6,"xp":106})", std::nullopt},
    DecodeCase<PettingResult>{"NullPet", R"({"pet_id":null,"xp_gained":6,"xp":106,"level":2})", std::nullopt}),
    caseName);

using FriendEntryDecodes = Decodes<FriendEntry>;
TEST_P(FriendEntryDecodes, Strictly) { check(); }
// A time needs a real day, a clock time and a zone, with or without a fraction. 12:34:56+02:00 is
// 10:34:56 in UTC, which gives 1714559696 seconds since 1970. A bad time fails the whole entry,
// although leaving since out is fine. The raw text is "friend" while the enumerator is called
// friends.
INSTANTIATE_TEST_SUITE_P(Cases, FriendEntryDecodes, testing::Values(
    DecodeCase<FriendEntry>{"FractionalSeconds", R"({"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e","username":"rue","status":"friend","since":"2024-05-01T10:34:56.250Z"})",
        FriendEntry{a, "rue", FriendEntry::Status::friends, Date::fromUnix(1714559696.25)}},
    DecodeCase<FriendEntry>{"WholeSecondsWithOffset", R"({"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e","status":"incoming","since":"2024-05-01T12:34:56+02:00"})",
        FriendEntry{a, std::nullopt, FriendEntry::Status::incoming, Date::fromUnix(1714559696)}},
    DecodeCase<FriendEntry>{"MicrosecondsAndNoUsername", R"({"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e","username":null,"status":"outgoing","since":"2024-05-01T10:34:56.500000+00:00"})",
        FriendEntry{a, std::nullopt, FriendEntry::Status::outgoing, Date::fromUnix(1714559696.5)}},
    DecodeCase<FriendEntry>{"NoSince", R"({"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e","status":"blocked"})",
        FriendEntry{a, std::nullopt, FriendEntry::Status::blocked, std::nullopt}},
    DecodeCase<FriendEntry>{"StatusOutsideTheList", R"({"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e","status":"pending"})", std::nullopt},
    DecodeCase<FriendEntry>{"StatusInCapitals", R"({"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e","status":"Friend"})", std::nullopt},
    DecodeCase<FriendEntry>{"NoStatus", R"({"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e"})", std::nullopt},
    DecodeCase<FriendEntry>{"NoUserID", R"({"status":"friend"})", std::nullopt},
    DecodeCase<FriendEntry>{"SinceWithoutZone", R"({"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e","status":"friend","since":"2024-05-01T10:34:56"})", std::nullopt},
    DecodeCase<FriendEntry>{"SinceOnlyADate", R"({"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e","status":"friend","since":"2024-05-01"})", std::nullopt},
    DecodeCase<FriendEntry>{"SinceNoDay", R"({"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e","status":"friend","since":"2024-02-30T10:34:56Z"})", std::nullopt},
    DecodeCase<FriendEntry>{"SinceAsNumber", R"({"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e","status":"friend","since":1714559696})", std::nullopt}),
    caseName);

using BoardRowDecodes = Decodes<BoardRow>;
TEST_P(BoardRowDecodes, Strictly) { check(); }
// xp and is_me alone are enough for a row. An optional key may be absent or null, but once it has
// a value that value must be valid: the avatar kind "cartoon" or a rank given as text refuses the
// row and isn't treated as absent.
INSTANTIATE_TEST_SUITE_P(Cases, BoardRowDecodes, testing::Values(
    DecodeCase<BoardRow>{"OnlyTheRequired", R"({"xp":40,"is_me":true})", BoardRow{.isMe = true, .xp = 40}},
    DecodeCase<BoardRow>{"Full", R"({"rank":1,"user_id":"0f8fad5b-d9cb-469f-a165-70867728950e","username":"rue","is_me":false,"xp":900,"level":4,)"
        R"("pet_id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","pet_name":"Miso","avatar_kind":"photo","avatar_species":"dog","avatar_path":"p.png","avatar_version":"3"})",
        BoardRow{1, a, "rue", false, 900, 4, b, "Miso", ServerPet::Kind::photo, Species::dog, "p.png", "3"}},
    DecodeCase<BoardRow>{"NullsAreAbsent", R"({"rank":null,"user_id":null,"avatar_kind":null,"avatar_species":null,"xp":1,"is_me":false})",
        BoardRow{.isMe = false, .xp = 1}},
    DecodeCase<BoardRow>{"NoIsMe", R"({"xp":40})", std::nullopt},
    DecodeCase<BoardRow>{"NoXP", R"({"is_me":true})", std::nullopt},
    DecodeCase<BoardRow>{"UnknownAvatarKind", R"({"xp":40,"is_me":true,"avatar_kind":"cartoon"})", std::nullopt},
    DecodeCase<BoardRow>{"AvatarSpeciesInCapitals", R"({"xp":40,"is_me":true,"avatar_species":"Dog"})", std::nullopt},
    DecodeCase<BoardRow>{"RankAsText", R"({"xp":40,"is_me":true,"rank":"1"})", std::nullopt}),
    caseName);

TEST(CloudRecordsTest, OneBadRecordFailsTheWholeList)
{
    // Puts the given pet after a good one, so a failure has to come from the second element and
    // must discard the first with it.
    const auto list = [](const std::string& second) {
        return CloudJson::list<ServerPet>(nlohmann::json::parse("[" + petJson() + "," + second + "]"));
    };
    EXPECT_EQ(list(petJson("id", R"("7c9e6679-7425-40de-944b-e07fc1f90ae7")")).size(), 2u);
    EXPECT_THROW((void)list(petJson("kind", R"("other")")), JsonRecord::DecodeError);
    // A single pet outside an array is refused too, and isn't taken as a list of one.
    EXPECT_THROW((void)CloudJson::list<ServerPet>(nlohmann::json::parse(petJson())), JsonRecord::DecodeError);
}

TEST(CloudRecordsTest, EnumerationsReadTheirExactRawText)
{
    EXPECT_EQ(RawText::fromRaw<FriendRequestOutcome>("accepted"), FriendRequestOutcome::accepted);
    EXPECT_EQ(RawText::fromRaw<FriendRequestOutcome>("Accepted"), std::nullopt);
    // "pending" is valid here, yet FriendEntry refuses it as a status: each enumeration has its
    // own list of texts.
    EXPECT_EQ(CloudJson::enumValue<FriendRequestOutcome>(nlohmann::json("pending")), FriendRequestOutcome::pending);
    EXPECT_THROW((void)CloudJson::enumValue<FriendRequestOutcome>(nlohmann::json(1)), JsonRecord::DecodeError);
    EXPECT_EQ(RawText::rawValue(Board::weeklyXP), "weekly_xp");
    EXPECT_EQ(RawText::rawValue(Board::topPet), "top_pet_level");
    // The order is compared as well, so swapping the enumerators would fail here.
    EXPECT_EQ(RawText::allCases<BoardScope>(), (std::array{BoardScope::friends, BoardScope::global}));
    EXPECT_EQ(RawText::rawValue(BoardScope::global), "global");
    // The raw text can't serve as the enumerator's name, because default is a C++ keyword.
    EXPECT_EQ(RawText::fromRaw<ServerPet::Kind>("default"), ServerPet::Kind::defaultPet);
}

struct EncodeCase {
    const char* name;
    std::function<nlohmann::ordered_json()> record;
    const char* text;
};

class Encodes : public testing::TestWithParam<EncodeCase> {};

TEST_P(Encodes, WithItsKeysInOrderAndNoNulls)
{
    // Compares text and not parsed JSON, because two plain JSON objects are equal whatever the
    // order of their keys. ordered_json keeps the order in which keys were added, so moving a line
    // in a toJson can fail a case.
    EXPECT_EQ(GetParam().record().dump(), GetParam().text);
}

// An absent optional leaves its key out, so a change of only the name writes just that key and
// empty changes write "{}". False and zero are values and are still written, as in "xp":0. PetRow
// takes b as its second value, but that id doesn't appear in the output. The key order belongs to
// each record and may differ from the order of its fields: PettingResult writes xp first and
// pet_id third.
INSTANTIATE_TEST_SUITE_P(Cases, Encodes, testing::Values(
    EncodeCase{"Profile", [] { return Profile{a, "mia", 3, true}.toJson(); },
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","username":"mia","pet_slots":3,"username_removed":true})"},
    EncodeCase{"ProfileWithoutUsername", [] { return Profile{a, std::nullopt, 1, false}.toJson(); },
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","pet_slots":1,"username_removed":false})"},
    EncodeCase{"ServerPet", [] { return miso.toJson(); },
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","kind":"photo","name":"Miso","species":"cat","xp":120,"is_cutout":true,"image_path":"a/b.png","image_version":"v2"})"},
    EncodeCase{"ServerPetWithoutPicture", [] {
            return ServerPet{a, ServerPet::Kind::defaultPet, "Dedur", Species::unknown, false, std::nullopt, 0, std::nullopt}.toJson(); },
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","kind":"default","name":"Dedur","species":"unknown","xp":0,"is_cutout":false})"},
    EncodeCase{"PetRowLeavesOutOwnerAndKind", [] { return PetRow{a, b, "Miso", Species::dog, false, "b/a.png"}.toJson(); },
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"Miso","species":"dog","is_cutout":false,"image_path":"b/a.png"})"},
    EncodeCase{"RowChangesCarryAllFour", [] { return PetRow{a, b, "Miso", Species::dog, false, "b/a.png"}.changes().toJson(); },
        R"({"name":"Miso","species":"dog","is_cutout":false,"image_path":"b/a.png"})"},
    EncodeCase{"ChangesOfOnlyAName", [] { return PetChanges{.name = "Rue"}.toJson(); }, R"({"name":"Rue"})"},
    EncodeCase{"NoChanges", [] { return PetChanges{}.toJson(); }, "{}"},
    EncodeCase{"PettingResult", [] { return PettingResult{a, 6, 106, 2}.toJson(); },
        R"({"xp":106,"level":2,"pet_id":"0F8FAD5B-D9CB-469F-A165-70867728950E","xp_gained":6})"},
    EncodeCase{"FriendEntry", [] { return FriendEntry{a, "rue", FriendEntry::Status::friends, Date::fromUnix(1714559696.25)}.toJson(); },
        R"({"username":"rue","status":"friend","since":"2024-05-01T10:34:56.250Z","user_id":"0F8FAD5B-D9CB-469F-A165-70867728950E"})"},
    EncodeCase{"FriendEntryWithoutOptionals", [] { return FriendEntry{a, std::nullopt, FriendEntry::Status::blocked, std::nullopt}.toJson(); },
        R"({"status":"blocked","user_id":"0F8FAD5B-D9CB-469F-A165-70867728950E"})"},
    EncodeCase{"BoardRow", [] { return BoardRow{1, a, "rue", false, 900, 4, b, "Miso", ServerPet::Kind::photo, Species::dog, "p.png", "3"}.toJson(); },
        R"({"rank":1,"username":"rue","xp":900,"level":4,"user_id":"0F8FAD5B-D9CB-469F-A165-70867728950E","is_me":false,)"
        R"("pet_id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","pet_name":"Miso","avatar_kind":"photo","avatar_species":"dog","avatar_path":"p.png","avatar_version":"3"})"},
    EncodeCase{"BoardRowWithoutOptionals", [] { return BoardRow{.isMe = true, .xp = 40}.toJson(); }, R"({"xp":40,"is_me":true})"}),
    caseName);

// Goes through text and back, so writer and reader must agree on names and formats. The bare pet
// covers absent image keys, and the quarter second in the entry's time survives because times are
// written with three decimals.
TEST(CloudRecordsTest, RecordsFromTheServiceReadBackWhatTheyWrite)
{
    const ServerPet bare{b, ServerPet::Kind::defaultPet, "Dedur", Species::unknown, false, std::nullopt, 7, std::nullopt};
    for (const ServerPet& pet : {miso, bare})
        EXPECT_EQ(ServerPet::fromJson(nlohmann::json::parse(pet.toJson().dump())), pet);
    const FriendEntry entry{a, "rue", FriendEntry::Status::outgoing, Date::fromUnix(1714559696.25)};
    EXPECT_EQ(FriendEntry::fromJson(nlohmann::json::parse(entry.toJson().dump())), entry);
    const BoardRow row{1, a, "rue", false, 900, 4, b, "Miso", ServerPet::Kind::photo, Species::dog, "p.png", "3"};
    EXPECT_EQ(BoardRow::fromJson(nlohmann::json::parse(row.toJson().dump())), row);
}

TEST(CloudRecordsTest, DatesOutsideTheUsualRangeWriteAsIso8601)
{
    // Date counts from the start of 2001 and not from 1970, so zero is that moment, while fromUnix
    // takes seconds since 1970.
    EXPECT_EQ(CloudJson::dateText(Date{0}), "2001-01-01T00:00:00.000Z");
    // A time before 1970 must be rounded down to the second and not towards zero: -0.5 is second
    // -1 plus 500 milliseconds, which gives 23:59:59.500 on the day before.
    EXPECT_EQ(CloudJson::dateText(Date::fromUnix(-0.5)), "1969-12-31T23:59:59.500Z");
    EXPECT_EQ(CloudJson::parseDate("1969-12-31T23:59:59.500Z"), Date::fromUnix(-0.5));
    // The whole text has to match: a point needs digits after it, nothing may follow the zone, and
    // hour 24 isn't accepted as the next midnight.
    EXPECT_EQ(CloudJson::parseDate("2024-05-01T10:34:56.Z"), std::nullopt);
    EXPECT_EQ(CloudJson::parseDate("2024-05-01T10:34:56Z "), std::nullopt);
    EXPECT_EQ(CloudJson::parseDate("2024-05-01T24:00:00Z"), std::nullopt);
}

TEST(CloudRecordsTest, AvatarPetOnlyForAPhotoWithAPath)
{
    // The pet made from a row takes the user's id, the path and the version. The rest is filled
    // with fixed values, an empty name, unknown species, a cutout and 0 xp, so the row's own 5 xp
    // isn't passed on.
    const BoardRow photo{.userID = a, .isMe = false, .xp = 5, .avatarKind = ServerPet::Kind::photo,
                         .avatarPath = "a/p.png", .avatarVersion = "9"};
    EXPECT_EQ(photo.avatarPet(),
              (ServerPet{a, ServerPet::Kind::photo, "", Species::unknown, true, "a/p.png", 0, "9"}));

    // Each copy breaks a single condition, so every one of them has to be enough to yield no pet.
    BoardRow cartoon = photo;
    cartoon.avatarKind = ServerPet::Kind::defaultPet;
    BoardRow noPath = photo;
    noPath.avatarPath.reset();
    BoardRow noKind = photo;
    noKind.avatarKind.reset();
    for (const BoardRow& row : {cartoon, noPath, noKind})
        EXPECT_EQ(row.avatarPet(), std::nullopt);

    // A row without a user id still gives a pet, with a new id on each call. The two calls below
    // therefore differ, and code that needs a stable id has to keep the first result.
    BoardRow anonymous = photo;
    anonymous.userID.reset();
    ASSERT_TRUE(anonymous.avatarPet());
    EXPECT_NE(anonymous.avatarPet()->id, anonymous.avatarPet()->id);
}

TEST(CloudRecordsTest, DerivedValues)
{
    // The level is worked out from the pet's 120 xp, as ServerPet has no field for it, unlike
    // PettingResult, which receives its level from the server.
    EXPECT_EQ(miso.level(), Level(120));
    const FriendEntry friends{a, "rue", FriendEntry::Status::friends, std::nullopt};
    const FriendEntry blocked{a, "rue", FriendEntry::Status::blocked, std::nullopt};
    // The entry's id doesn't depend on the status, so a friend who gets blocked remains the same
    // item in a list, though the entries compare as different.
    EXPECT_EQ(friends.id(), blocked.id());
    EXPECT_NE(friends, blocked);
    // The kind belongs to the PetRow type and not to a single row, so a row describes a photo pet
    // whatever values it holds.
    EXPECT_EQ(PetRow::kind, ServerPet::Kind::photo);
}
