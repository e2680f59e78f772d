/*
 * Checks that running a helper program gives its whole output, or else no output and a reason. The
 * fixture writes small shell scripts into a temporary folder, and the tests pass their paths to
 * runProgram with the input, an output limit in bytes and a timeout.
 */
#include "Platform/Processes/ProgramRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;

namespace {

// Helper programs of the test's own, as shell scripts.
class ProgramRunTest : public testing::Test {
protected:
    QString script(const char* name, const char* body)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + body + '\n');
        // Closing writes out buffered text, and Linux refuses to start a file that is still open
        // for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
};

}   // namespace

TEST_F(ProgramRunTest, AnswersWhatTheProgramWroteForItsInputEvenWhenBothAreLarge)
{
    // Larger than a pipe holds either way, so writing and reading must take turns.
    QByteArray input(8 * 1024 * 1024, '\0');
    // The pattern repeats every 251 bytes, which does not line up with buffers sized in powers of
    // two, so a lost or swapped block would show.
    for (qsizetype i = 0; i < input.size(); ++i)
        input[i] = char(i * 31 % 251);
    // The limit equals the output's size: reaching it is allowed, and only going beyond it is a
    // failure.
    const auto run = Platform::runProgram(script("echo", "exec cat"), input, input.size(), 30s);
    ASSERT_TRUE(run.output) << run.error.toStdString();
    EXPECT_EQ(*run.output, input);
}

TEST_F(ProgramRunTest, AProgramThatLeavesItsInputUnreadStillAnswers)
{
    // The script exits without reading its 4 MB of input, so the writing side is cut off midway.
    // That must not spoil a run whose output and exit status are good.
    const auto run = Platform::runProgram(script("quick", "printf done"), QByteArray(4 * 1024 * 1024, 'x'), 100, 30s);
    ASSERT_TRUE(run.output) << run.error.toStdString();
    EXPECT_EQ(*run.output, "done");
}

// As imports run them: on pool threads without an event loop, a pet and a hand at once.
TEST_F(ProgramRunTest, RunsAtOnceFromPoolThreads)
{
    const QString echo = script("echo", "exec cat");
    // With exec the sleep replaces the shell, so ending the program ends the sleep too and leaves
    // no child holding the output pipe open.
    const QString slow = script("slow", "exec sleep 30");
    QFuture<Platform::ProgramRun> answered = QtConcurrent::run([&] { return Platform::runProgram(echo, "pet", 100, 30s); });
    QFuture<Platform::ProgramRun> late = QtConcurrent::run([&] { return Platform::runProgram(slow, "hand", 100, 300ms); });
    // The lambdas borrow the two paths, which stay alive because both results are waited for
    // before the test returns.
    EXPECT_EQ(answered.result().output, QByteArray("pet"));
    EXPECT_FALSE(late.result().output);
}

TEST_F(ProgramRunTest, FailuresAnswerNoOutputAndSayWhy)
{
    struct Case {
        const char* name;
        const char* body;   // none: the program does not exist
        std::chrono::milliseconds timeout;
        const char* reason;
    };
    for (const Case& c : {Case{"missing", nullptr, 30s, "did not start"},
                          Case{"status", "exit 3", 30s, "exited with status 3"},
                          Case{"crash", "kill -SEGV $$", 30s, "crashed"},
                          Case{"chatty", "head -c 5000 /dev/zero", 30s, "wrote more than 1000 bytes"},
                          Case{"slow", "exec sleep 30", 300ms, "took longer than 300 ms"}}) {
        SCOPED_TRACE(c.name);
        const QString program = c.body ? script(c.name, c.body) : dir.filePath(QLatin1String(c.name));
        // Every case has the same limit of 1000 bytes, which only the 5000 of "chatty" exceed.
        const auto run = Platform::runProgram(program, "input", 1000, c.timeout);
        EXPECT_FALSE(run.output);
        EXPECT_TRUE(run.error.contains(QLatin1String(c.reason))) << run.error.toStdString();
    }
}
