/*
 * Checks the rules that turn a MenuFacts value into the MenuContent a menu shows, with no widgets
 * involved. Tests start from the signed-in facts, change the few fields they are about and compare
 * the result of menuContent(). Two smaller rules, the number of filled hearts and the choice of
 * the active pet, are called directly.
 */
#include "App/Menu/MenuContent.h"
#include "Kit/Pet/Pet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Kind = Account::State::Kind;
using Status = LightSensor::Status;
using UpdateIcon = MenuContent::UpdateIcon;

namespace {

// Valid identifiers that differ, so a test can tell a pet in the library from one that is not.
// parse() gives an optional, which is dereferenced at once, so the text must stay well formed.
const Uuid rex = *Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e"));
const Uuid tom = *Uuid::parse(std::string_view("7c9e6679-7425-40de-944b-e07fc1f90ae7"));

// Facts for a plain signed-in menu. Fields not set here keep their defaults, which the tests rely
// on: no updater, no import and no stored position.
MenuFacts signedIn()
{
    MenuFacts facts;
    facts.account = Kind::signedIn;
    facts.petName = QStringLiteral("Dedur");
    facts.moodLabel = QStringLiteral("content");
    facts.happiness = 0.6;
    return facts;
}

}   // namespace

TEST(MenuContent, OnlyTheSignedInStateShowsThePet)
{
    for (const Kind kind : {Kind::signedOut, Kind::codeSent, Kind::needsUsername}) {
        MenuFacts facts = signedIn();
        facts.account = kind;
        // The facts still carry a name, mood and happiness, so equality with an empty content
        // proves that nothing of the pet leaks through in the other states.
        EXPECT_EQ(menuContent(facts), MenuContent{}) << int(kind);
    }
    const MenuContent content = menuContent(signedIn());
    EXPECT_TRUE(content.signedIn);
    EXPECT_EQ(content.name, QStringLiteral("Dedur"));
    EXPECT_EQ(content.moodAccessibleName, QStringLiteral("Dedur is content"));
    EXPECT_EQ(content.showTitle, QStringLiteral("Show Dedur"));
}

struct HeartCase {
    const char* name;
    double happiness;
    int filled;
};
class MenuHearts : public testing::TestWithParam<HeartCase> {};

TEST_P(MenuHearts, RoundHalvesUp)
{
    EXPECT_EQ(menuFilledHearts(GetParam().happiness), GetParam().filled);
}

// Five hearts are filled by happiness times five, with halves rounded up: 0.09 gives 0.45 and no
// heart, 0.1 gives 0.5 and one, 0.5 gives 2.5 and three. Results are held between 0 and 5, so 1.3,
// which would give 7, stays at 5. Not-a-number counts as empty.
INSTANTIATE_TEST_SUITE_P(Cases, MenuHearts,
                         testing::Values(HeartCase{"Empty", 0, 0}, HeartCase{"JustUnderAHalf", 0.09, 0},
                                         HeartCase{"AHalfHeart", 0.1, 1}, HeartCase{"TwoAndAHalf", 0.5, 3},
                                         HeartCase{"Full", 1.0, 5}, HeartCase{"AboveFull", 1.3, 5},
                                         HeartCase{"Negative", -0.2, 0},
                                         HeartCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// In the expected texts, nullopt means that the menu has no such line, which is different from an
// empty one.
struct SensorCase {
    const char* name;
    Status status;
    bool afk;
    std::optional<QString> hint;
    std::optional<QString> warning;
};
class MenuSensor : public testing::TestWithParam<SensorCase> {};

TEST_P(MenuSensor, HintAndWarningFollowTheSensor)
{
    const SensorCase& c = GetParam();
    MenuFacts facts = signedIn();
    facts.sensor = c.status;
    facts.afk = c.afk;
    const MenuContent content = menuContent(facts);
    EXPECT_EQ(content.afkHint, c.hint);
    EXPECT_EQ(content.sensorWarning, c.warning);
}

const QString lift = QStringLiteral("Lift your hand for 3 seconds to reset.");

// The hint and the warning are decided separately. The hint needs afk, and only darkness changes
// its wording. The warning depends on the status, so a closed lid while away gives both, while a
// sensor switched off gives no warning. A missing reason does not alter the warning for an
// unavailable sensor.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuSensor,
    testing::Values(SensorCase{"AwayInTheDark", Status::dark(), true, QStringLiteral("Turn a light on to reset."), std::nullopt},
                    SensorCase{"AwayWhileWatching", Status::armed(), true, lift, std::nullopt},
                    SensorCase{"AwayWhileCovered", Status::covered(), true, lift, std::nullopt},
                    SensorCase{"HereInTheDark", Status::dark(), false, std::nullopt, std::nullopt},
                    SensorCase{"SwitchedOff", Status::off(), false, std::nullopt, std::nullopt},
                    SensorCase{"LidClosed", Status::lidClosed(), true, lift, QStringLiteral("Lid closed")},
                    SensorCase{"NoSensor", Status::unavailable(QStringLiteral("no device")), false, std::nullopt,
                               QStringLiteral("No light sensor")},
                    SensorCase{"NoSensorWithoutReason", Status::unavailable(QString()), false, std::nullopt,
                               QStringLiteral("No light sensor")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuContent, TheSecondSwitchIsNamedForTheSpecies)
{
    // An unknown species takes the cat's title, so the switch is never left without a name.
    for (const auto& [species, title] : {std::pair{Species::dog, "Happy sounds"}, std::pair{Species::cat, "Purr"},
                                         std::pair{Species::unknown, "Purr"}}) {
        MenuFacts facts = signedIn();
        facts.species = species;
        EXPECT_EQ(menuContent(facts).soundTitle, QString::fromLatin1(title));
    }
}

TEST(MenuContent, TheUpdateIconNeedsAnUpdaterAndIsDisabledWhileNoCheckCanStart)
{
    // The first row says that a check could start but there is no updater: the updater's absence
    // wins and no icon is shown.
    for (const auto& [has, can, icon] : {std::tuple{false, true, UpdateIcon::none}, std::tuple{true, true, UpdateIcon::enabled},
                                         std::tuple{true, false, UpdateIcon::disabled}}) {
        MenuFacts facts = signedIn();
        facts.hasUpdater = has;
        facts.canCheckForUpdates = can;
        EXPECT_EQ(menuContent(facts).updateIcon, icon);
    }
}

TEST(MenuContent, TheWanderedOffRowShowsOnlyAwayFromHome)
{
    MenuFacts facts = signedIn();
    EXPECT_FALSE(menuContent(facts).wanderedOff);
    // Any stored position counts as away from home here; the row appears because the text is
    // there.
    facts.petPosition = QStringLiteral("412.5,900");
    EXPECT_TRUE(menuContent(facts).wanderedOff);
}

TEST(MenuContent, ThePickerHoldsTheBuiltInPetThenTheLibraryWithTheActiveOneOut)
{
    MenuFacts facts = signedIn();
    facts.importing = true;
    using Avatar = MenuContent::Avatar;
    // The built-in pet has no identifier, hence nullopt. With no library and no active pet set, it
    // is the single entry and the one that is out.
    EXPECT_EQ(menuContent(facts).avatars, (std::vector{Avatar{std::nullopt, QStringLiteral("Dedur"), true, QStringLiteral("Dedur, out now")}}));
    EXPECT_TRUE(menuContent(facts).importing);

    // The markup in the name must come through unchanged, both in the name and in the accessible
    // name, as a name is plain text.
    facts.pets = {{rex, QStringLiteral("Rex")}, {tom, QStringLiteral("<b>Tom</b>")}};
    facts.activePet = tom;
    // Library pets follow the built-in one in the order given, and choosing Tom takes the active
    // mark from the built-in pet.
    EXPECT_EQ(menuContent(facts).avatars,
              (std::vector{Avatar{std::nullopt, QStringLiteral("Dedur"), false, QStringLiteral("Dedur")},
                           Avatar{rex, QStringLiteral("Rex"), false, QStringLiteral("Rex")},
                           Avatar{tom, QStringLiteral("<b>Tom</b>"), true, QStringLiteral("<b>Tom</b>, out now")}}));
}

TEST(MenuContent, AChosenPetTheLibraryDoesNotShowLeavesTheBuiltInPetActive)
{
    const std::vector<Pet> visible{Pet{rex, QStringLiteral("Rex"), Date{0}, false, Species::dog, {}}};
    EXPECT_EQ(menuActivePet(rex, visible), rex);
    // The chosen identifier is kept only if it is among the visible pets. Otherwise the answer is
    // nullopt, the same value as for no choice, which the menu reads as the built-in pet.
    EXPECT_EQ(menuActivePet(tom, visible), std::nullopt);
    EXPECT_EQ(menuActivePet(std::nullopt, visible), std::nullopt);
    EXPECT_EQ(menuActivePet(rex, {}), std::nullopt);
}
