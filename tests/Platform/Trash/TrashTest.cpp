/*
 * Moves real files to a Trash inside a temporary folder and checks what is on disk afterwards: the
 * item under Trash/files and its record under Trash/info. The fixture's members depend on their
 * declaration order, as each path is built from the one before it.
 */
#include "Platform/Trash/Trash.h"

#include "tests/TextFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class TrashTest : public testing::Test {
protected:
    static std::string read(const fs::path& path) { return readTextFile(path); }
    fs::path file(const fs::path& relative, const std::string& text = "x") const { return writeTextFile(root, relative, text); }

    QTemporaryDir dir;
    fs::path root = fs::path(dir.path().toStdString());
    fs::path home = root / "data";
    Platform::Trash trash{home};
};

}   // namespace

TEST_F(TrashTest, MovesTheItemWithARecordOfWhereItCameFrom)
{
    const fs::path item = file("My Apps/Tessiv%.AppImage", "image");
    trash.moveToTrash(item);
    EXPECT_FALSE(fs::exists(item));
    EXPECT_EQ(read(home / "Trash/files/Tessiv%.AppImage"), "image");
    const std::string record = read(home / "Trash/info/Tessiv%.AppImage.trashinfo");
    // The record percent-encodes the path but keeps its slashes: a space becomes %20 and a percent
    // sign %25. The names on disk stay as they were.
    EXPECT_TRUE(record.starts_with("[Trash Info]\nPath=" + (root / "My%20Apps/Tessiv%25.AppImage").string() + "\nDeletionDate="))
        << record;
    // The date varies, so its length is compared: 19 characters and a newline must end the record.
    EXPECT_EQ(record.size(), record.find("DeletionDate=") + std::string("DeletionDate=2026-01-01T00:00:00\n").size());
    EXPECT_EQ(fs::status(home / "Trash").permissions(), fs::perms::owner_all);
}

TEST_F(TrashTest, ASecondItemOfTheSameNameGetsANameOfItsOwn)
{
    trash.moveToTrash(file("a/tessiv", "first"));
    trash.moveToTrash(file("b/tessiv", "second"));
    EXPECT_EQ(read(home / "Trash/files/tessiv"), "first");
    EXPECT_EQ(read(home / "Trash/files/tessiv.2"), "second");
    EXPECT_NE(read(home / "Trash/info/tessiv.2.trashinfo").find("/b/tessiv\n"), std::string::npos);
}

TEST_F(TrashTest, AnItemThatCannotBeTrashedLeavesNoRecord)
{
    EXPECT_THROW(trash.moveToTrash(root / "missing"), fs::filesystem_error);
    // A folder the user may not change: the item cannot leave it.
    const fs::path item = file("locked/tessiv");
    // Without write permission the item can be seen but not moved out. Root is not held back by
    // this, hence the geteuid checks.
    fs::permissions(item.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_THROW(trash.moveToTrash(item), fs::filesystem_error);
    }
    fs::permissions(item.parent_path(), fs::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_TRUE(fs::exists(item));
        // is_empty throws when the folder is missing, so this also shows that it exists.
        EXPECT_TRUE(fs::is_empty(home / "Trash/info"));
    }
}
