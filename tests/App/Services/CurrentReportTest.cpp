/*
 * Checks how facts about the computer are read from system files and how they are joined with the
 * model, account, preferences and bundle into one report. Nothing is read from the real machine's
 * files: each fixture has a temporary root in which the tests write their own sys, proc, etc and
 * usr trees. The values are looked up when asked for, so a test can write or remove files after
 * the reader is built. The last test needs no files and maps each sensor status to its words.
 */
#include "App/Services/CurrentReport.h"

#include "App/Services/SensorTestRun.h"
#include "App/Services/SystemValues.h"
#include "Kit/Cloud/Account.h"
#include "Platform/Bundle/Bundle.h"
#include "tests/App/Pet/PetModelFixture.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"


#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Creates missing parent folders first. Binary mode keeps zero and non-UTF-8 bytes as given, and
// the temporary stream closes at the end of the statement, so a following read sees the whole
// file.
void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The members depend on one another in this order: the folder, its path, then the reader over that
// path.
struct SystemValuesTest : testing::Test {
    QTemporaryDir dir;
    std::filesystem::path root{dir.path().toStdString()};
    SystemValues values{root};
};

TEST_F(SystemValuesTest, ReadsTheFirmwareTheProcessorAndTheDistribution)
{
    writeFile(root / "sys/class/dmi/id/product_name", "Latitude 7440\n");
    // Two processors with different names: the first model name counts, the later one is ignored.
    writeFile(root / "proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                     "model name\t: 13th Gen Intel(R) Core(TM) i7-1365U\n"
                                     "processor\t: 1\nmodel name\t: something else\n");
    writeFile(root / "etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    EXPECT_EQ(values.model(), QStringLiteral("Latitude 7440"));
    EXPECT_EQ(values.chip(), QStringLiteral("13th Gen Intel(R) Core(TM) i7-1365U"));
    EXPECT_EQ(values.system(), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
}

TEST_F(SystemValuesTest, MissingValuesHaveTheirStandIns)
{
    EXPECT_EQ(values.model(), std::nullopt);
    EXPECT_EQ(values.modelOrUnknown(), QStringLiteral("unknown computer"));
    EXPECT_EQ(values.chip(), std::nullopt);
    EXPECT_EQ(values.system(), QStringLiteral("Linux"));

    // A name of blanks only is trimmed to nothing and counts as missing, as does a cpuinfo without
    // a model name line.
    writeFile(root / "sys/class/dmi/id/product_name", "  \n");
    writeFile(root / "proc/cpuinfo", "processor\t: 0\nHardware\t: BCM2835\n");
    writeFile(root / "etc/os-release", "NAME=Fedora\n");
    writeFile(root / "usr/lib/os-release", "PRETTY_NAME=\"not read while /etc has the file\"\n");
    EXPECT_EQ(values.modelOrUnknown(), QStringLiteral("unknown computer"));
    EXPECT_EQ(values.chip(), std::nullopt);
    EXPECT_EQ(values.system(), QStringLiteral("Linux"));
}

TEST_F(SystemValuesTest, ValuesEndAtAZeroByteOrALineAndBadBytesAreReplaced)
{
    // The literal is split because a hex escape takes every hex digit that follows, and the B of
    // Box is one. The length of 13 is 4 for Tiny, 1 for the bad byte, 3 for Box, 1 for the zero
    // and 4 for junk; without it the string would end at the zero.
    writeFile(root / "sys/class/dmi/id/product_name", std::string("Tiny\xff" "Box\0junk", 13));
    writeFile(root / "usr/lib/os-release", "PRETTY_NAME='Arch Linux'\n");
    EXPECT_EQ(values.model(), QStringLiteral("Tiny\uFFFDBox"));
    EXPECT_EQ(values.system(), QStringLiteral("Arch Linux"));
    // On disk the value reads "Say \"hi\" \\o/" with its backslashes. Inside double quotes an
    // escaped quote or backslash loses the backslash before it.
    writeFile(root / "usr/lib/os-release", "PRETTY_NAME=\"Say \\\"hi\\\" \\\\o/\"\n");
    EXPECT_EQ(values.system(), QStringLiteral("Say \"hi\" \\o/"));
}

// PetModelFixture is the first base, so systemRoot and defaults exist before the members that take
// them. The files are written only in the constructor's body, after the reader is built.
struct CurrentReportTest : PetModelFixture, testing::Test {
    SystemValues system{systemRoot};
    ScriptedBackend backend;
    Account account{backend, defaults};

    CurrentReportTest()
    {
        writeFile(systemRoot / "sys/class/dmi/id/product_name", "Latitude 7440\n");
        writeFile(systemRoot / "proc/cpuinfo", "model name\t: 13th Gen Intel(R) Core(TM) i7-1365U\n");
        writeFile(systemRoot / "etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
        // One bundle has its build number as text, the other as a JSON number; only the text form
        // is accepted as a build.
        writeFile(root / "bundle" / Platform::Bundle::infoFileName, R"({"CFBundleVersion": "57"})");
        writeFile(root / "bare" / Platform::Bundle::infoFileName, R"({"CFBundleVersion": 57})");
    }
};

TEST_F(CurrentReportTest, GathersTheRunningSystem)
{
    PetModel& model = make();
    defaults.setBoolean(Preferences::pointerPettingKey, true);
    const Platform::Bundle bundle(dir.path() + QStringLiteral("/bundle"));

    DeviceReport expected;
    expected.version = QStringLiteral("1.4");
    expected.build = QStringLiteral("57");
    expected.model = QStringLiteral("Latitude 7440");
    expected.chip = QStringLiteral("13th Gen Intel(R) Core(TM) i7-1365U");
    expected.system = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    // The screens of the offscreen platform's configuration; the first is the main one.
    expected.screens = {{QStringLiteral("HDMI-1"), 1920, 1080, 1, false, 0, true},
                        {QStringLiteral("eDP-1"), 1440, 900, 1, true, 0, false}};
    expected.sensor = QStringLiteral("Hand petting off");
    expected.pointer = true;
    // Compares the whole report, so the fields not set above, such as the username and the sensor
    // test, must have kept their defaults.
    EXPECT_EQ(currentReport(model, account, QStringLiteral("1.4"), {defaults, bundle, system}), expected);
}

TEST_F(CurrentReportTest, TakesTheUsernameAndMakesTheSensorTest)
{
    PetModel& model = make();
    const CloudSession session{*Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e")),
                               QStringLiteral("rue@example.com")};
    // The key holds the account's id in upper case, while the id above was parsed from lower case.
    defaults.setString(QStringLiteral("cloud.username.0F8FAD5B-D9CB-469F-A165-70867728950E"), QStringLiteral("rue"));
    backend.setSavedSession(session);
    // Puts the saved session into effect; the username is then found under that account's key.
    ASSERT_TRUE(account.restore());
    const Platform::Bundle bare(dir.path() + QStringLiteral("/bare"));

    const DeviceReport report = currentReport(model, account, QStringLiteral("development"), {defaults, bare, system});
    EXPECT_EQ(report.username, QStringLiteral("rue"));
    EXPECT_EQ(report.build, QStringLiteral("none"));   // a build number that is not text
    EXPECT_EQ(report.sensorTest, std::nullopt);
    SensorTestRun& run = model.sensorTest();
    // Asking twice gives the same object, so a test under way is not replaced by a second look at
    // it.
    EXPECT_EQ(&run, &model.sensorTest());
    EXPECT_EQ(run.note(), QStringLiteral("Tessiv sensor test v1, Latitude 7440, Debian GNU/Linux 12 (bookworm)"));
}

TEST_F(CurrentReportTest, AnUnreadableModelIsUnknownInTheSensorTestsFiles)
{
    // Removed before the model is made, so the sensor test cannot have picked up the name the
    // fixture wrote.
    std::filesystem::remove(systemRoot / "sys/class/dmi/id/product_name");
    const SensorTestRun& run = make().sensorTest();
    EXPECT_EQ(run.note(), QStringLiteral("Tessiv sensor test v1, unknown computer, Debian GNU/Linux 12 (bookworm)"));
    // Ends with the first two digits of the year, so the check does not depend on the day it runs.
    EXPECT_TRUE(run.suggestedName().startsWith(QStringLiteral("Tessiv sensor test unknown computer 20")));
}

// The second part of the words is a detail, filled only for an unavailable sensor, where it passes
// on the given reason unchanged.
TEST(CurrentReportWords, FollowTheSensorStatus)
{
    using Status = LightSensor::Status;
    EXPECT_EQ(sensorWords(Status::off()), (SensorWords{QStringLiteral("Hand petting off"), std::nullopt}));
    EXPECT_EQ(sensorWords(Status::armed()), (SensorWords{QStringLiteral("Cover the sensor to pet"), std::nullopt}));
    EXPECT_EQ(sensorWords(Status::covered()), (SensorWords{QStringLiteral("Being petted"), std::nullopt}));
    EXPECT_EQ(sensorWords(Status::dark()), (SensorWords{QStringLiteral("Petted in the dark"), std::nullopt}));
    EXPECT_EQ(sensorWords(Status::lidClosed()), (SensorWords{QStringLiteral("Lid closed"), std::nullopt}));
    EXPECT_EQ(sensorWords(Status::unavailable(QStringLiteral("no ambient light sensor found"))),
              (SensorWords{QStringLiteral("No light sensor"), QStringLiteral("no ambient light sensor found")}));
}

}   // namespace
