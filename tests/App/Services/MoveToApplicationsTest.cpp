/*
 * Runs the offer to move the program into an applications folder against fakes for everything that
 * would touch the user's machine. Dialogs give queued answers, processes exist only in a list, and
 * trashing, launching, quitting and sleeping are callbacks. The file copies are real but stay
 * below a temporary root. Steps with an effect outside the copy add a line to one shared event
 * list, so the tests can check their order as well as their presence. The last test runs the real
 * relaunch script with a small shell program in place of the app.
 */
#include "App/Services/MoveToApplications.h"

#include "App/Windows/Dialogs.h"
#include "Kit/Clock.h"
#include "Platform/Bundle/Bundle.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/Processes/Processes.h"
#include "Platform/StandardFolders/StandardFolders.h"
#include "tests/TextFiles.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>

namespace fs = std::filesystem;
using Process = Platform::Processes::Process;

namespace {

// Given to the code as its own process and user, so the tests can place this process and other
// users' copies in the list.
constexpr pid_t ownPid = 4242;
constexpr uid_t ownUid = 1000;

// Answers each alert in turn and keeps what it was asked.
class FakeDialogs : public Dialogs {
public:
    struct Asked {
        QString message, informativeText;
        QStringList buttons;
        QString suppression;
    };
    std::vector<Asked> asked;
    std::deque<Answer> answers;

    std::optional<fs::path> chooseImage(const QString&) override { return std::nullopt; }
    std::optional<fs::path> chooseSaveFile(const QString&, const QString&) override { return std::nullopt; }
    void reveal(const fs::path&) override {}
    // Goes through ask, so both kinds of dialog land in the same list in the order shown, an alert
    // with an empty suppression text.
    int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override
    {
        return ask(message, informativeText, buttons, QString()).button;
    }
    // Without a queued answer the last button is taken and the box left unticked. For the two
    // buttons of the offer that is index 1, Don't Move; for a lone OK it is index 0.
    Answer ask(const QString& message, const QString& informativeText, const QStringList& buttons, const QString& suppression) override
    {
        asked.push_back({message, informativeText, buttons, suppression});
        if (answers.empty())
            return {int(buttons.size()) - 1, false};
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Running copies that the test lists; `stubborn` ones ignore SIGTERM. Nothing real is signalled.
class FakeProcesses : public Platform::Processes {
public:
    std::vector<Process> running;
    std::vector<pid_t> stubborn;
    // Points to the fixture's list and must be set before a process is ended, since both ways of
    // ending write to it.
    std::vector<std::string>* events = nullptr;

    std::vector<Process> list() const override { return running; }
    bool isRunning(pid_t pid) const override
    {
        return std::any_of(running.begin(), running.end(), [pid](const Process& p) { return p.pid == pid; });
    }
    // The request is logged even for a stubborn process, which then stays in the list until it is
    // forced.
    void terminate(pid_t pid) override
    {
        events->push_back("terminate " + std::to_string(pid));
        if (std::find(stubborn.begin(), stubborn.end(), pid) == stubborn.end())
            end(pid);
    }
    void forceTerminate(pid_t pid) override
    {
        events->push_back("force " + std::to_string(pid));
        end(pid);
    }
    void end(pid_t pid)
    {
        std::erase_if(running, [pid](const Process& p) { return p.pid == pid; });
    }
};

// Holds the whole world of one offer as plain members. Tests change them between calls, and the
// lambdas passed to the code read them at the moment they are called.
class MoveToApplicationsTest : public testing::Test {
protected:
    MoveToApplicationsTest()
    {
        processes.events = &events;
        // The file that APPIMAGE names below. Its text "new" tells it apart from an earlier copy,
        // which the tests write as "old".
        program = file("Downloads/Tessiv.AppImage", "new");
    }

    fs::path file(const fs::path& relative, const std::string& text = "program") const { return writeTextFile(root, relative, text); }
    static std::string read(const fs::path& path) { return readTextFile(path); }
    // Builds the folders, the bundle and the mover afresh on each call, so changes to info and
    // environment take effect. The result is true when the move went through and the program is to
    // quit, and false when the launch goes on from where it is.
    bool offer()
    {
        // The member needs this-> because the local variable of the same name hides it.
        const Platform::StandardFolders environment(root / "data", root / "cache", this->environment);
        const Platform::Bundle bundle = Platform::Bundle::withInfo(info);
        // The services are given by position. The sleep callback only moves the manual clock
        // forward, so waiting for a process takes no real time yet still reaches its limit.
        return MoveToApplications({defaults, dialogs, bundle, environment, processes,
                                   [this](const fs::path& item) {
                                       // Logged before the refusal, so a failed attempt shows too,
                                       // and relative to root so that expected lists need no
                                       // temporary path.
                                       events.push_back("trash " + fs::relative(item, root).string());
                                       if (refuseTrash)
                                           throw fs::filesystem_error("refused", item, std::make_error_code(std::errc::permission_denied));
                                       // The number keeps names apart within a run of events:
                                       // trashing right after a launch is the second event and
                                       // gives trashed-2.
                                       fs::rename(item, root / ("trashed-" + std::to_string(events.size())));
                                   },
                                   clock, [this](std::chrono::milliseconds slice) { clock.advance(std::chrono::duration<double>(slice).count()); },
                                   [this](const QString& program, const QStringList& arguments) {
                                       // Nothing is started; the command line is kept for
                                       // comparison and the test decides whether the launch counts
                                       // as successful.
                                       events.push_back("launch");
                                       launched.push_back(QStringList{program} + arguments);
                                       return launches;
                                   },
                                   [this] { events.push_back("quit"); }, root / "bin/tessiv", ownPid, ownUid,
                                   [this](const fs::path&) { return volume; }})
            .offerIfNeeded();
    }
    // Queues button 0, Move to Applications, for the next dialog without an answer yet.
    void moveAnswer(bool suppressed = false) { dialogs.answers.push_back({0, suppressed}); }

    QTemporaryDir dir;
    // Symbolic links in the temporary path are resolved, so paths made from root equal those the
    // code has resolved itself.
    fs::path root = fs::canonical(fs::path(dir.path().toStdString()));
    // Declared after root because it is made from it. TESSIV_APPLICATIONS keeps the copy inside
    // the temporary folder.
    Platform::StandardFolders::Environment environment{{"HOME", root.string() + "/home"}, {"APPIMAGE", root.string() + "/Downloads/Tessiv.AppImage"},
                                                       {"TESSIV_APPLICATIONS", root.string() + "/Applications"}};
    // With no update feed in the bundle the offer is not made at all, so by default there is one.
    std::optional<QVariantMap> info = QVariantMap{{QLatin1String(Platform::Bundle::updateFeedKey), QStringLiteral("https://updates.example.org/feed.json")}};
    Platform::Defaults defaults{QStringLiteral("test"), QString::fromStdString(root.string())};
    FakeDialogs dialogs;
    FakeProcesses processes;
    ManualClock clock;
    // The read-only volume the program is said to lie on, whatever its path; empty means none.
    std::optional<fs::path> volume;
    bool refuseTrash = false;
    bool launches = true;
    std::vector<std::string> events;
    std::vector<QStringList> launched;
    fs::path program;
};

const QString elsewhereText = QStringLiteral("It can only keep itself up to date from the Applications folder. Your pets stay as they are.");

}   // namespace

TEST_F(MoveToApplicationsTest, IsNeverOfferedWithoutAFeedWhenToldNotToAskOrFromAnApplicationsFolder)
{
    // Each step takes away the previous reason for silence and puts another in its place, so each
    // reason is tested alone.
    info = QVariantMap{};
    EXPECT_FALSE(offer());
    info = QVariantMap{{QLatin1String(Platform::Bundle::updateFeedKey), QStringLiteral("https://updates.example.org/feed.json")}};
    defaults.setBoolean(MoveToApplications::dontAskKey, true);
    EXPECT_FALSE(offer());
    defaults.remove(MoveToApplications::dontAskKey);
    environment["APPIMAGE"] = file("Applications/Tessiv.AppImage").string();
    EXPECT_FALSE(offer());
    EXPECT_TRUE(dialogs.asked.empty());
    // Without the AppImage the executable is what moves; it too lies elsewhere.
    environment.erase("APPIMAGE");
    // No answer is queued, so the fake picks Don't Move: the question was asked once, yet the
    // result is false and nothing happened.
    EXPECT_FALSE(offer());
    ASSERT_EQ(dialogs.asked.size(), 1U);
    EXPECT_TRUE(events.empty());
}

TEST_F(MoveToApplicationsTest, FoldersComeFromTheVariableUnlessItIsEmpty)
{
    // Takes its environment by value, so each call stands alone and does not see the fixture's.
    const auto folders = [](Platform::StandardFolders::Environment environment) {
        return MoveToApplications::applicationFolders(Platform::StandardFolders("/d", "/c", std::move(environment)));
    };
    EXPECT_EQ(folders({{"HOME", "/home/u"}, {"TESSIV_APPLICATIONS", "/srv/apps"}}), std::vector<fs::path>{"/srv/apps"});
    // An empty variable counts as unset and gives the two default folders, the one in the home
    // folder first.
    EXPECT_EQ(folders({{"HOME", "/home/u"}, {"TESSIV_APPLICATIONS", ""}}), (std::vector<fs::path>{"/home/u/Applications", "/opt"}));
    // A relative APPIMAGE is not used, and the executable's path takes its place.
    const Platform::StandardFolders none("/d", "/c", {{"APPIMAGE", "relative.AppImage"}});
    EXPECT_EQ(MoveToApplications::programFile(none, "/usr/bin/tessiv"), "/usr/bin/tessiv");
}

TEST_F(MoveToApplicationsTest, MovingStoresDontAskStartsTheNewCopyThenTrashesTheOldAndQuits)
{
    moveAnswer(true);
    EXPECT_TRUE(offer());
    ASSERT_EQ(dialogs.asked.size(), 1U);
    EXPECT_EQ(dialogs.asked[0].message, QStringLiteral("Move Tessiv to your Applications folder?"));
    EXPECT_EQ(dialogs.asked[0].informativeText, elsewhereText);
    EXPECT_EQ(dialogs.asked[0].buttons, (QStringList{QStringLiteral("Move to Applications"), QStringLiteral("Don't Move")}));
    EXPECT_EQ(dialogs.asked[0].suppression, QStringLiteral("Don't ask again"));
    EXPECT_TRUE(defaults.boolean(MoveToApplications::dontAskKey));

    const fs::path copy = root / "Applications/Tessiv.AppImage";
    EXPECT_EQ(read(copy), "new");
    // The old copy goes only after the new one was launched, so a failed launch still leaves a
    // program to run from. Quitting comes last.
    EXPECT_EQ(events, (std::vector<std::string>{"launch", "trash Downloads/Tessiv.AppImage", "quit"}));
    ASSERT_EQ(launched.size(), 1U);
    // With sh -c the word after the script becomes $0, so the script sees the process to wait for
    // as $1, the new copy as $2 and the volume as $3, which is empty here.
    EXPECT_EQ(launched[0], (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromLatin1(MoveToApplications::relaunchScript),
                                        QStringLiteral("sh"), QStringLiteral("4242"), QString::fromStdString(copy.string()), QString()}));
    EXPECT_FALSE(fs::exists(program));
}

TEST_F(MoveToApplicationsTest, FromAReadOnlyVolumeTheCopyThereStaysAndTheScriptUnmountsIt)
{
    // Only the callback says so; the file itself still lies in Downloads, where its survival can
    // be checked.
    volume = root / "media";
    moveAnswer();
    EXPECT_TRUE(offer());
    EXPECT_EQ(dialogs.asked[0].informativeText,
              QStringLiteral("It's open from the disk image, so it can't keep itself up to date, and it goes away when the disk image is ejected. Your pets stay as they are."));
    EXPECT_FALSE(defaults.boolean(MoveToApplications::dontAskKey));
    // No trash entry, unlike a move from an ordinary folder.
    EXPECT_EQ(events, (std::vector<std::string>{"launch", "quit"}));
    EXPECT_EQ(launched[0].last(), QString::fromStdString((root / "media").string()));
    EXPECT_TRUE(fs::exists(program));
}

TEST_F(MoveToApplicationsTest, DontMoveOnlyStoresTheTickedBox)
{
    dialogs.answers.push_back({1, true});
    EXPECT_FALSE(offer());
    EXPECT_TRUE(defaults.boolean(MoveToApplications::dontAskKey));
    EXPECT_TRUE(events.empty());
    // The folder is not even created unless the user agrees to move.
    EXPECT_FALSE(fs::exists(root / "Applications"));
}

TEST_F(MoveToApplicationsTest, AFailedMoveSaysWhyAndTheLaunchGoesOnFromHere)
{
    const QString hint = QStringLiteral("\n\nYou can drag it into Applications in your file manager.");
    // No folder can take the copy.
    environment["TESSIV_APPLICATIONS"] = file("not-a-folder").string();
    moveAnswer();
    EXPECT_FALSE(offer());
    // The offer itself and then the alert with the reason.
    ASSERT_EQ(dialogs.asked.size(), 2U);
    EXPECT_EQ(dialogs.asked[1].message, QStringLiteral("Tessiv couldn't move itself"));
    EXPECT_EQ(dialogs.asked[1].informativeText, QStringLiteral("Permission denied") + hint);
    EXPECT_EQ(dialogs.asked[1].buttons, QStringList{QStringLiteral("OK")});

    // The earlier copy cannot be trashed: it stays as it was, and nothing starts.
    environment["TESSIV_APPLICATIONS"] = (root / "Applications").string();
    file("Applications/Tessiv.AppImage", "old");
    refuseTrash = true;
    moveAnswer();
    EXPECT_FALSE(offer());
    EXPECT_EQ(dialogs.asked.back().informativeText, QStringLiteral("Permission denied") + hint);
    // The old text shows that the copy was not overwritten before trashing it had succeeded.
    EXPECT_EQ(read(root / "Applications/Tessiv.AppImage"), "old");
    // Exactly one entry: no partly made new copy is left beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "Applications"), fs::directory_iterator()), 1);

    // The new copy cannot be started: it stays in place, and the old one is kept to run from.
    refuseTrash = false;
    launches = false;
    // Drops the refused attempt from above, so the list compared below holds this round only.
    events.clear();
    moveAnswer();
    EXPECT_FALSE(offer());
    EXPECT_EQ(dialogs.asked.back().informativeText, QStringLiteral("The new copy could not be started.") + hint);
    // The earlier copy was already trashed when the launch failed, but there is no entry for the
    // one in Downloads and no quit.
    EXPECT_EQ(events, (std::vector<std::string>{"trash Applications/Tessiv.AppImage", "launch"}));
    EXPECT_EQ(read(root / "Applications/Tessiv.AppImage"), "new");
    EXPECT_TRUE(fs::exists(program));
}

TEST_F(MoveToApplicationsTest, OnlyThisUsersCopiesOfTheTargetFileAreEndedForcedAfterFiveSeconds)
{
    // The normalised form of the path. Process 13 names the same file with a dot in it and has to
    // be matched all the same.
    const fs::path target = root / "Applications/Tessiv.AppImage";
    file("Applications/Tessiv.AppImage", "old");
    processes.running = {
        {ownPid, ownUid, target},                                  // this process, whatever it runs
        {11, ownUid + 1, target},                                  // another user's copy
        {12, ownUid, root / "elsewhere/Tessiv.AppImage"},          // the same name elsewhere
        {13, ownUid, root / "Applications/./Tessiv.AppImage"},     // the target, quits when asked
        {14, ownUid, target},                                      // the target, ignores the request
    };
    processes.stubborn = {14};
    moveAnswer();
    EXPECT_TRUE(offer());
    // Of the five, 4242 is this process, 11 has user 1001 and 12 runs another file, so only 13 and
    // 14 are asked. 13 leaves at once, 14 is still listed when the wait runs out and is forced.
    // Only then is the old file replaced.
    EXPECT_EQ(events, (std::vector<std::string>{"terminate 13", "terminate 14", "force 14", "trash Applications/Tessiv.AppImage", "launch",
                                                "trash Downloads/Tessiv.AppImage", "quit"}));
    // The manual clock moves only through the sleep callback, so this measures the simulated wait:
    // the full five seconds, with little overshoot from the last slice.
    EXPECT_GE(clock.monotonic(), 5.0);
    EXPECT_LT(clock.monotonic(), 5.2);
    // The five listed less 13 and 14.
    EXPECT_EQ(processes.running.size(), 3U);
}

TEST(MoveToApplicationsScript, WaitsForTheProcessThenStartsTheNewCopy)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString app = dir.filePath(QStringLiteral("tessiv"));
    {
        // The inner block closes the stream, so the file is complete before the script runs it.
        std::ofstream out(app.toStdString());
        // The program writes the path it was started by into the marker, which shows both that it
        // ran and that it was the right file.
        out << "#!/bin/sh\necho \"$0\" > '" << marker.toStdString() << "'\n";
    }
    fs::permissions(app.toStdString(), fs::perms::owner_all);
    // pid_max itself is never a process id, so the wait ends at once without asking any real process.
    std::ifstream pidMax("/proc/sys/kernel/pid_max");
    // Stays 0 if the limit cannot be read; the assertion then ends the test before the script is
    // given that number.
    long noProcess = 0;
    pidMax >> noProcess;
    ASSERT_GT(noProcess, 0);
    QProcess script;
    // The same argument order as the mover passes, with an empty volume so that there is nothing
    // to unmount.
    script.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(MoveToApplications::relaunchScript), QStringLiteral("sh"),
                                             QString::number(noProcess), app, QString()});
    ASSERT_TRUE(script.waitForFinished(5000));
    EXPECT_EQ(script.exitCode(), 0);
    // Read as soon as the script has ended, without a further wait, so the program must have done
    // its work by then.
    std::ifstream started(marker.toStdString());
    std::string line;
    std::getline(started, line);
    EXPECT_EQ(line, app.toStdString());
}
