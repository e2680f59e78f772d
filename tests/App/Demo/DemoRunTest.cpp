// The real program in its demo mode, with no display: the held dog photo, an empty pet library,
// scale 0.5, into a folder that does not exist yet.

#include "App/Look/Theme.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// A file that can't be opened gives empty bytes, which then fail the comparison or the parsing in
// the test that asked for them.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ProgramRun {
    // Stays -1 when the program did not start, did not finish in time or crashed, so such a run
    // matches neither of the statuses 0 and 1 that the tests expect.
    int exitCode = -1;
    QString output;
};

// The program with the variables set on top of this environment, without a display and with no
// platform asked for.
ProgramRun runProgram(const QMap<QString, QString>& variables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removal comes before the insertion below, so a scale or dog photo from the developer's own
    // environment is dropped while one passed in by the test stays.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "TESSIV_DEMO_SCALE", "TESSIV_DEMO_DOG"})
        environment.remove(QString::fromLatin1(name));
    for (auto it = variables.begin(); it != variables.end(); ++it)
        environment.insert(it.key(), it.value());
    QProcess program;
    program.setProcessEnvironment(environment);
    // Errors go straight to the test's own error output. Only the standard output is captured, and
    // it alone is held to the "demo: " prefix.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TESSIV_PROGRAM), {});
    // The limit is in milliseconds, so ten minutes. If it runs out, the QProcess kills the program
    // when it goes out of scope on return.
    if (!program.waitForFinished(600'000) || program.exitStatus() != QProcess::NormalExit)
        return {};
    return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput())};
}

}   // namespace

TEST(DemoRunTest, AnOutputFolderThatCannotBeMadeEndsTheRunWithStatus1)
{
    QTemporaryDir home;
    // An ordinary file takes the place of the parent folder, so making a folder below it fails
    // whatever rights the user has.
    QFile blocker(home.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString out = home.filePath(QStringLiteral("blocker/out"));
    const ProgramRun run = runProgram({{QStringLiteral("HOME"), home.path()}, {QStringLiteral("TESSIV_RENDER_DEMO"), out}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.startsWith(QStringLiteral("demo: can't create ") + out + QStringLiteral(": "))) << run.output.toStdString();
    // A single line means that the run stopped there and did not try to render.
    EXPECT_EQ(run.output.count(QLatin1Char('\n')), 1);
}

TEST(DemoRunTest, TheProgramRendersEverythingWithoutADisplayAndLeavesTheUsersSettingsAlone)
{
    QTemporaryDir home;
    const QDir root(home.path());
    // The pets folder exists but stays empty, which makes the program skip "mine". The folders for
    // data and output are left for the program to make.
    ASSERT_TRUE(root.mkpath(QStringLiteral("config")) && root.mkpath(QStringLiteral("pets")) && root.mkpath(QStringLiteral("tmp")));
    const QString userSettings = root.filePath(QStringLiteral("config/com.halvane.tessiv.json"));
    // Compared byte for byte after the run, so even the same settings written back in another
    // layout would be noticed.
    const QByteArray stored = R"({"settingsTab": "petting"})";
    {
        QFile file(userSettings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file object ends with this block, which flushes and closes the file before the
        // program starts.
        file.write(stored);
    }
    const QString out = root.filePath(QStringLiteral("demo/out"));

    // Home, settings, data, pets and temporary files are all pointed into one temporary folder, so
    // the run touches nothing of the real user's and its leftovers can be listed at the end.
    const ProgramRun run = runProgram({
        {QStringLiteral("HOME"), home.path()},
        {QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config"))},
        {QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data"))},
        {QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp"))},
        {QStringLiteral("TESSIV_PETS_DIR"), root.filePath(QStringLiteral("pets"))},
        {QStringLiteral("TESSIV_RENDER_DEMO"), out},
        {QStringLiteral("TESSIV_DEMO_SCALE"), QStringLiteral("0.5")},
        {QStringLiteral("TESSIV_DEMO_DOG"), QStringLiteral(TESSIV_FIXTURES "/Photos/shepherd.jpg")},
    });
    const QString& output = run.output;
    EXPECT_EQ(run.exitCode, 0) << output.toStdString();

    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QLatin1String("demo: "))) << line.toStdString();
    EXPECT_FALSE(output.contains(QLatin1String("TESSIV_DEMO_DOG not set")));
    EXPECT_TRUE(lines.contains(QStringLiteral("demo: dog photo -> species dog, cut out true"))) << output.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("demo: no pet in ") + root.filePath(QStringLiteral("pets")) +
                               QStringLiteral(", skipping \"mine\"")))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QLatin1String("couldn't write")));

    QStringList expected{QStringLiteral("dedur.png"), QStringLiteral("dog-cutout.png"), QStringLiteral("dog-photo.png"),
                         QStringLiteral("hand-deep.png"), QStringLiteral("hand-fair.png"), QStringLiteral("hand-medium.png"),
                         QStringLiteral("hand-standard.png"), QStringLiteral("xp-bursts.png")};
    // These 14 pictures come in a light and a dark form, which with the 8 above makes 36 files.
    for (const char* stem : {"shade-ready", "shade-half", "shade-past", "settings-pet", "settings-petting", "settings-friends",
                             "settings-account", "friends-full", "menu-panel", "guide-ready", "guide-covering", "guide-petted",
                             "guide-no-sensor", "guide-pointer"})
        expected << QString::fromLatin1(stem) + QStringLiteral(".png") << QString::fromLatin1(stem) + QStringLiteral("-dark.png");
    // The folder is listed by name, where a dash comes before a dot: "menu-panel-dark.png"
    // precedes "menu-panel.png", the reverse of the order they were added in.
    expected.sort();
    const QDir stills(out + QStringLiteral("/stills"));
    EXPECT_EQ(stills.entryList(QDir::Files, QDir::Name), expected);

    // With exceptions turned off, a missing or broken manifest gives a discarded value instead of
    // a throw, and the next check stops the test.
    const nlohmann::json manifest = nlohmann::json::parse(fileBytes(out + QStringLiteral("/frames/manifest.json")).toStdString(), nullptr, false);
    ASSERT_TRUE(manifest.is_object());
    EXPECT_EQ(manifest["fps"], 60);
    EXPECT_EQ(manifest["width"], 200);
    EXPECT_EQ(manifest["height"], 120);
    EXPECT_EQ(manifest["scale"], 0);   // truncated toward zero
    std::vector<std::string> clips;
    for (const auto& [name, member] : manifest["clips"].items())
        clips.push_back(name);
    // The JSON object keeps its keys sorted, so the names arrive in alphabetical order. "mine" is
    // absent because the library is empty.
    EXPECT_EQ(clips, (std::vector<std::string>{"dog", "gloomy", "happy", "idle", "petted", "sleepy"}));
    EXPECT_EQ(manifest["clips"]["idle"]["frames"], 360);
    EXPECT_EQ(manifest["clips"]["dog"]["species"], "dog");
    EXPECT_EQ(manifest["clips"]["dog"]["frames"], 540);
    const QDir idle(out + QStringLiteral("/frames/idle"));
    // The number of files has to agree with the count in the manifest: 6 seconds at 60 frames.
    EXPECT_EQ(idle.entryList(QDir::Files).size(), 360);
    EXPECT_EQ(QImage(idle.filePath(QStringLiteral("frame-00000.png"))).size(), QSize(200, 120));
    EXPECT_FALSE(QDir(out + QStringLiteral("/frames/mine")).exists());

    // A dark window picture stands on the dark paper.
    const QImage dark(stills.filePath(QStringLiteral("settings-account-dark.png")));
    ASSERT_FALSE(dark.isNull());
    // A point close to the corner is taken, where only the background shows.
    EXPECT_EQ(QColor(dark.pixel(4, 4)), Theme::resolve(Theme::paper, Theme::Appearance::dark));

    EXPECT_EQ(fileBytes(userSettings), stored);
    // Besides the settings being unchanged, no second file may lie next to them.
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("config"))).entryList(QDir::Files), QStringList{QStringLiteral("com.halvane.tessiv.json")});
    // The program has to remove its own temporary files and folders before it ends.
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}
