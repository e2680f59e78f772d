/*
 * Checks how processes are read from a folder laid out like /proc. A helper builds one folder per
 * made-up process, and the tests compare what list() returns for that tree, which mixes entries
 * that must appear with ones that must be left out.
 */
#include "Platform/Processes/Processes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;
using Process = Platform::Processes::Process;

namespace {

// A /proc of the test's own: nothing here is a real process.
class ProcessesTest : public testing::Test {
protected:
    // An empty status or exe leaves that entry out altogether, while environ is written even when
    // empty. The link's target need not exist.
    void process(const std::string& pid, const std::string& status, const std::string& environ, const std::string& exe)
    {
        const fs::path folder = root / pid;
        fs::create_directories(folder);
        if (!status.empty())
            std::ofstream(folder / "status") << status;
        std::ofstream(folder / "environ", std::ios::binary) << environ;
        if (!exe.empty())
            fs::create_symlink(exe, folder / "exe");
    }

    QTemporaryDir dir;
    fs::path root = fs::path(dir.path().toStdString());
};

}   // namespace

TEST_F(ProcessesTest, ListsEachReadableProcessWithItsUserAndProgramFile)
{
    using namespace std::string_literals;
    // The s suffix keeps the null bytes that end each environment entry; a plain literal would be
    // cut at the first.
    process("100", "Name:\ttessiv\nUid:\t1000\t1000\t1000\t1000\n", "HOME=/home/u\0"s, "/opt/tessiv");
    // The first Uid is the one listed, 1001 and not 0, and APPIMAGE takes the place of the exe
    // link.
    process("200", "Uid:\t1001\t0\t0\t0\n", "X=1\0APPIMAGE=/home/u/Applications/Tessiv.AppImage\0"s, "/tmp/.mount_Tess/AppRun");
    process("300", "", "", "/opt/tessiv");                               // no status: gone meanwhile
    process("400", "Uid:\t1000\t1000\t1000\t1000\n", "", "");            // exe not readable
    // An empty APPIMAGE counts as none, so the exe link is used.
    process("500", "Uid:\t1000\t1000\t1000\t1000\n", "APPIMAGE=\0"s, "/usr/bin/tessiv");
    process("self", "Uid:\t1000\n", "", "/opt/tessiv");
    // A name must be digits throughout; this one must not be taken for process 12.
    process("12ab", "Uid:\t1000\n", "", "/opt/tessiv");
    std::vector<Process> listed = Platform::Processes(root).list();
    // Folder entries come in no fixed order.
    std::sort(listed.begin(), listed.end(), [](const Process& a, const Process& b) { return a.pid < b.pid; });
    EXPECT_EQ(listed, (std::vector<Process>{{100, 1000, "/opt/tessiv"},
                                            {200, 1001, "/home/u/Applications/Tessiv.AppImage"},
                                            {500, 1000, "/usr/bin/tessiv"}}));
}

TEST_F(ProcessesTest, NoProcessFolderListsNothing)
{
    EXPECT_TRUE(Platform::Processes(root / "missing").list().empty());
    EXPECT_FALSE(Platform::Processes().isRunning(0));
    EXPECT_FALSE(Platform::Processes().isRunning(-1));
}
