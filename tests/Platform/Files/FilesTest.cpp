/*
 * Checks a reader that takes regular files only, up to a size limit, and gives nothing for
 * everything else. The limit is inclusive, and a file over it is refused whole rather than cut
 * short. Each test works in a temporary folder of its own.
 */
#include "Platform/Files/Files.h"

#include "tests/RemovedAtEnd.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;
using Platform::Files::readRegular;

namespace {

class FilesTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after `dir`, since members are initialised in order and this one reads it.
    fs::path root = fs::path(dir.path().toStdString());
    fs::path write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = root / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(FilesTest, ReadsARegularFileUpToTheLimit)
{
    const fs::path file = write("ten", "0123456789");
    EXPECT_EQ(readRegular(file, 10), "0123456789");
    EXPECT_EQ(readRegular(file, 9), std::nullopt);
    // An empty file fits a limit of 0 and gives an empty string, not the missing value.
    EXPECT_EQ(readRegular(write("empty", ""), 0), "");
    fs::create_symlink(file, root / "link");
    EXPECT_EQ(readRegular(root / "link", 10), "0123456789");   // a link to a regular file is followed
}

TEST_F(FilesTest, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);   // no writer: a blocking open would wait forever
    fs::create_symlink("/dev/zero", root / "zero");
    fs::create_directory(root / "folder");
    for (const char* name : {"fifo", "zero", "folder", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readRegular(root / name, 1 << 20), std::nullopt);
        EXPECT_EQ(Platform::Files::openRegular(root / name), nullptr);
    }
}

TEST_F(FilesTest, OpensANameThatIsNotValidText)
{
    // 0xe9 alone is an accented letter in Latin-1 but broken UTF-8, so a name passed through
    // QString could lose it.
    const RemovedAtEnd written(write("caf\xe9.txt", "bytes"));
    const fs::path& latin1 = written.path();
    const std::unique_ptr<QFile> file = Platform::Files::openRegular(latin1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->readAll(), QByteArray("bytes"));
    EXPECT_EQ(readRegular(latin1, 5), "bytes");
    // Valid text goes both ways unchanged.
    EXPECT_EQ(Platform::Files::toPath(Platform::Files::toQString(root / "caf\xc3\xa9")), root / "caf\xc3\xa9");
}

}   // namespace
