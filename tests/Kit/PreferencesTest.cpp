/*
 * Checks how settings are read from and written to a defaults store. The getters have to cope with
 * whatever is stored: values out of range, of another type or in unknown text give a usable result
 * instead of an error. Setters are checked through the raw stored text, since that form has to
 * stay readable later. Each test builds its own Store, which registers the defaults first, so no
 * value passes from one test to another.
 */
#include "Kit/Preferences.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unordered_set>

using Platform::Defaults;

namespace {

// The directory is declared before the defaults because they are opened on its path. Members are
// destroyed in reverse order, so the directory is removed only after the defaults are gone.
struct Store {
    QTemporaryDir dir;
    Defaults defaults{QString(Defaults::standardDomain), dir.path()};
    Store() { Preferences::registerDefaults(defaults); }
};

}   // namespace

TEST(PreferencesTest, NothingStoredReadsTheRegisteredDefaultsAndWritesNothing)
{
    Store s;
    const Defaults& d = s.defaults;
    EXPECT_TRUE(Preferences::showPet(d));
    EXPECT_TRUE(Preferences::sensorEnabled(d));
    EXPECT_FALSE(Preferences::purr(d));
    EXPECT_FALSE(Preferences::pointerPetting(d));
    EXPECT_FALSE(Preferences::still(d));
    EXPECT_EQ(Preferences::purrVolume(d), 0.5);
    EXPECT_EQ(Preferences::purrSound(d), PurrSound::velour);
    EXPECT_EQ(Preferences::dogSound(d), DogSound::pant);
    EXPECT_EQ(Preferences::petHeight(d), 100);
    EXPECT_EQ(Preferences::petOpacity(d), 1);
    EXPECT_FALSE(Preferences::petPosition(d));
    EXPECT_EQ(Preferences::hand(d), HandChoice::none());
    EXPECT_FALSE(Preferences::activePet(d));
    // Registering gives this key no value, so the lookup finds nothing, whereas the getters above
    // find their defaults.
    EXPECT_FALSE(d.object(Preferences::pettingGuideShownKey));
    // Registered defaults live beside the stored values; neither registering nor reading them may
    // create the file.
    EXPECT_FALSE(QFile::exists(s.dir.filePath("com.halvane.tessiv.json")));
}

struct ClampCase {
    const char* name;
    QLatin1StringView key;
    // The variant keeps the type it was given, which matters as much as the value: 150 as an
    // integer counts as a number, "120" as text does not.
    QVariant stored;
    double (*getter)(const Defaults&);
    double expected;
};

class PreferencesClamp : public testing::TestWithParam<ClampCase> {};

TEST_P(PreferencesClamp, ReadsWithinRange)
{
    const ClampCase& c = GetParam();
    Store s;
    // Asserted because a refused write would leave the registered default, and a case that expects
    // the default would then pass without testing anything.
    ASSERT_TRUE(s.defaults.setObject(c.key, c.stored));
    EXPECT_EQ(c.getter(s.defaults), c.expected);
}

// A height of zero or less gives the default 100, while a small positive one is raised to the
// minimum: 30 becomes 60. Text gives 100 as well, just as zero does. Opacity and volume have no
// such fallback: a flag gives the lowest opacity, 0.3, and data gives volume 0, not the registered
// 0.5.
INSTANTIATE_TEST_SUITE_P(Cases, PreferencesClamp, testing::Values(
    ClampCase{"HeightZero", Preferences::petHeightKey, 0.0, Preferences::petHeight, 100},
    ClampCase{"HeightNegative", Preferences::petHeightKey, -5.0, Preferences::petHeight, 100},
    ClampCase{"HeightLow", Preferences::petHeightKey, 30.0, Preferences::petHeight, 60},
    ClampCase{"HeightHigh", Preferences::petHeightKey, 500.0, Preferences::petHeight, 160},
    ClampCase{"HeightInRange", Preferences::petHeightKey, 120.0, Preferences::petHeight, 120},
    ClampCase{"HeightAsInteger", Preferences::petHeightKey, 150, Preferences::petHeight, 150},
    ClampCase{"HeightAsText", Preferences::petHeightKey, QString("120"), Preferences::petHeight, 100},
    ClampCase{"OpacityZero", Preferences::petOpacityKey, 0.0, Preferences::petOpacity, 0.3},
    ClampCase{"OpacityHigh", Preferences::petOpacityKey, 2.0, Preferences::petOpacity, 1},
    ClampCase{"OpacityAsFlag", Preferences::petOpacityKey, true, Preferences::petOpacity, 0.3},
    ClampCase{"VolumeNegative", Preferences::purrVolumeKey, -1.0, Preferences::purrVolume, 0},
    ClampCase{"VolumeHigh", Preferences::purrVolumeKey, 3.0, Preferences::purrVolume, 1},
    ClampCase{"VolumeAsData", Preferences::purrVolumeKey, QByteArray("0.7"), Preferences::purrVolume, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreferencesTest, FlagsOfAnotherKindReadFalse)
{
    Store s;
    // Both flags are registered as true, so reading false shows that a stored value of the wrong
    // type hides the default instead of falling back to it.
    s.defaults.setInteger(Preferences::showPetKey, 1);
    s.defaults.setString(Preferences::sensorEnabledKey, "true");
    EXPECT_FALSE(Preferences::showPet(s.defaults));
    EXPECT_FALSE(Preferences::sensorEnabled(s.defaults));
}

TEST(PreferencesTest, SoundsFollowTheStoredTextAndTheSpecies)
{
    Store s;
    // Raw texts are matched with their case, so the capital letter makes this unknown and the
    // default sound is used.
    s.defaults.setString(Preferences::purrSoundKey, "Marram");
    EXPECT_EQ(Preferences::purrSound(s.defaults), PurrSound::velour);
    s.defaults.setString(Preferences::purrSoundKey, "quince");
    s.defaults.setString(Preferences::dogSoundKey, "bark");
    EXPECT_EQ(Preferences::purrSound(s.defaults), PurrSound::quince);
    EXPECT_EQ(Preferences::dogSound(s.defaults), DogSound::pant);
    EXPECT_EQ(Preferences::pettingSound(s.defaults, Species::cat), "purr-quince");
    // An unknown species purrs like a cat; only a dog takes its sound from the dog setting.
    EXPECT_EQ(Preferences::pettingSound(s.defaults, Species::unknown), "purr-quince");
    EXPECT_EQ(Preferences::pettingSound(s.defaults, Species::dog), "dog-pant");

    std::vector<std::string_view> labels;
    for (const PurrSound p : PurrSound::allCases)
        labels.push_back(p.label());
    EXPECT_EQ(labels, (std::vector<std::string_view>{"Steady", "Gentle", "Cozy", "Sleepy"}));
    EXPECT_EQ(PurrSound::fromRaw("marram"), PurrSound::marram);
    // Labels are for display only and are not accepted as stored text.
    EXPECT_FALSE(PurrSound::fromRaw("Cozy"));
    EXPECT_FALSE(DogSound::fromRaw("bark"));
    EXPECT_EQ(DogSound(DogSound::pant).label(), "Panting");
}

struct PositionCase {
    const char* name;
    const char* stored;
    std::optional<QPointF> expected;
};

class PreferencesPosition : public testing::TestWithParam<PositionCase> {};

TEST_P(PreferencesPosition, ReadsExactlyTwoFiniteNumbers)
{
    Store s;
    s.defaults.setString(Preferences::petPositionKey, GetParam().stored);
    EXPECT_EQ(Preferences::petPosition(s.defaults), GetParam().expected);
}

// The text is split at commas and pieces that are not numbers are dropped; exactly two finite
// numbers must remain. So "a,1,2" gives (1, 2), but in "1, 2" the space spoils the second piece
// and one number is left. A NaN counts as a number and is not dropped, which is why "-NaN,1,2" is
// refused although two good numbers follow it.
INSTANTIATE_TEST_SUITE_P(Cases, PreferencesPosition, testing::Values(
    PositionCase{"Empty", "", std::nullopt},
    PositionCase{"Point", "12.5,40", QPointF(12.5, 40)},
    PositionCase{"OneNumber", "12.5", std::nullopt},
    PositionCase{"ThreeNumbers", "1,2,3", std::nullopt},
    PositionCase{"WordDropped", "a,1,2", QPointF(1, 2)},
    PositionCase{"EmptyPieceDropped", "1,,2", QPointF(1, 2)},
    PositionCase{"SpacesRefused", "1, 2", std::nullopt},
    PositionCase{"Signs", "+3,-4e2", QPointF(3, -400)},
    PositionCase{"Infinite", "1,inf", std::nullopt},
    PositionCase{"NotANumber", "nan,5", std::nullopt},
    PositionCase{"NotANumberBesideTwo", "-NaN,1,2", std::nullopt},
    PositionCase{"Overflow", "1e999,2", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreferencesTest, PositionWritesShortestTextAndNoneAsEmptyText)
{
    Store s;
    Preferences::setPetPosition(s.defaults, QPointF(412, -37.5));
    // A whole number keeps its ".0" in the stored text.
    EXPECT_EQ(s.defaults.string(Preferences::petPositionKey), QString("412.0,-37.5"));
    Preferences::setPetPosition(s.defaults, QPointF(0.1, 1e21));
    EXPECT_EQ(Preferences::petPosition(s.defaults), QPointF(0.1, 1e21));
    // Clearing the position keeps the key with empty text, unlike clearing the active pet, which
    // removes its key.
    Preferences::setPetPosition(s.defaults, std::nullopt);
    EXPECT_TRUE(s.defaults.contains(Preferences::petPositionKey));
    EXPECT_EQ(s.defaults.string(Preferences::petPositionKey), QString());
    EXPECT_FALSE(Preferences::petPosition(s.defaults));
}

TEST(PreferencesTest, ActivePetReadsEitherCaseAndWritesUpperCase)
{
    Store s;
    const Uuid id = Uuid::random();
    s.defaults.setString(Preferences::activePetKey, id.lower());
    EXPECT_EQ(Preferences::activePet(s.defaults), id);
    // Only the bare form of the id is accepted, so one in braces reads as no pet.
    s.defaults.setString(Preferences::activePetKey, "{" + id.upper() + "}");
    EXPECT_FALSE(Preferences::activePet(s.defaults));
    Preferences::setActivePet(s.defaults, id);
    EXPECT_EQ(s.defaults.string(Preferences::activePetKey), id.upper());
    Preferences::setActivePet(s.defaults, std::nullopt);
    EXPECT_FALSE(s.defaults.contains(Preferences::activePetKey));
}

TEST(PreferencesTest, HandChoiceTextForms)
{
    const Uuid id = Uuid::random();
    EXPECT_EQ(HandChoice::fromRaw("emoji"), HandChoice::emoji());
    // The word is matched with its case, and any text that is neither this word nor an id means no
    // hand.
    EXPECT_EQ(HandChoice::fromRaw("EMOJI"), HandChoice::none());
    EXPECT_EQ(HandChoice::fromRaw("hand"), HandChoice::none());
    EXPECT_EQ(HandChoice::fromRaw(""), HandChoice::none());
    EXPECT_EQ(HandChoice::fromRaw(id.lower()), HandChoice::captured(id));
    EXPECT_NE(HandChoice::captured(id), HandChoice::captured(Uuid::random()));
    EXPECT_EQ(HandChoice::none().rawValue(), "");
    // Two equal captured choices must share a hash to collapse into one entry, so four values
    // leave three.
    const std::unordered_set<HandChoice> set{HandChoice::none(), HandChoice::emoji(), HandChoice::captured(id), HandChoice::captured(id)};
    EXPECT_EQ(set.size(), 3U);

    Store s;
    Preferences::setHand(s.defaults, HandChoice::captured(id));
    EXPECT_EQ(s.defaults.string(Preferences::handKey), id.upper());
    EXPECT_EQ(Preferences::hand(s.defaults), HandChoice::captured(id));
}

TEST(PreferencesTest, ASavedSpellComesBackEndedAndDrained)
{
    Store s;
    // Petting runs from 1000 to 1006 and is still going on when the mood is saved, so the stored
    // data holds an open spell.
    Mood petted(0.8, Date{1000});
    petted.advance(Date{1000}, true);
    petted.advance(Date{1006}, true);   // half a second of filling per six seconds
    Preferences::save(s.defaults, petted);
    const QByteArray coded = *s.defaults.data(Preferences::moodKey);
    EXPECT_FALSE(coded.contains(' ') || coded.contains('\n'));

    // Loading ends the spell at the last update, 1006, and then applies the ten hours that passed:
    // 0.2 of happiness is lost, an average of 0.02 an hour.
    const Mood loaded = Preferences::loadMood(s.defaults, Date{1006 + 3600 * 10});
    EXPECT_FALSE(loaded.pettingSince);
    EXPECT_EQ(loaded.lastPetted, Date{1006});
    EXPECT_NEAR(loaded.happiness, petted.happiness - 0.2, 1e-12);
    EXPECT_EQ(loaded.updated, Date{1006 + 3600 * 10});
}

TEST(PreferencesTest, UnusableMoodDataGivesAFreshMood)
{
    Store s;
    // Three ways to be unusable: a field of the wrong type, bytes that are not JSON, and text
    // where data is expected. Each gives a mood of 0.6 dated at the load time.
    for (const QVariant& stored : {QVariant(QByteArray("{\"happiness\": \"full\"}")), QVariant(QByteArray("\xff")), QVariant(QString("{}"))}) {
        ASSERT_TRUE(s.defaults.setObject(Preferences::moodKey, stored));
        const Mood fresh = Preferences::loadMood(s.defaults, Date{50});
        EXPECT_EQ(fresh, Mood(0.6, Date{50}));
    }
    // An infinite date cannot be written as JSON, so save has to leave the store alone. The check
    // below relies on the loop's last value, the text "{}", still being there.
    Mood broken(0.5, Date{1});
    broken.updated = Date{std::numeric_limits<double>::infinity()};
    Preferences::save(s.defaults, broken);
    EXPECT_EQ(s.defaults.string(Preferences::moodKey), QString("{}"));   // nothing stored over it
}
