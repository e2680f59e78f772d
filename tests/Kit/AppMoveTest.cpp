/*
 * Checks the parts of moving a program into an applications folder: telling where it lies now,
 * choosing a folder for it and copying it there. The cases use real files, links and permissions
 * below a temporary folder. The search for a read-only volume and the trashing of an earlier copy
 * are passed in as functions, so a case can decide what they answer or make them fail.
 */
#include "Kit/AppMove.h"

#include "tests/TextFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace fs = std::filesystem;
using Place = AppMove::Place;

namespace {

class AppMoveTest : public testing::Test {
protected:
    fs::path file(const fs::path& relative, const std::string& text = "program") const { return writeTextFile(root, relative, text); }
    static std::string read(const fs::path& path) { return readTextFile(path); }
    // Everything in the folder, so that a stray temporary copy shows.
    static std::vector<std::string> names(const fs::path& folder)
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        // directory_iterator gives entries in no set order, so they are sorted before a test
        // compares them with a fixed list.
        std::sort(found.begin(), found.end());
        return found;
    }

    QTemporaryDir dir;
    // Must stay below dir, whose path it reads while the members are initialized in order.
    // canonical() resolves any link in the temporary path itself, so that expected paths match
    // resolved ones.
    fs::path root = fs::canonical(fs::path(dir.path().toStdString()));
};

}   // namespace

TEST_F(AppMoveTest, TheDefaultFoldersAreTheUsersApplicationsThenOpt)
{
    EXPECT_EQ(AppMove::applicationFolders("/home/u"), (std::vector<fs::path>{"/home/u/Applications", "/opt"}));
}

TEST_F(AppMoveTest, APlaceIsInsideAFolderOnlyBelowItsFullPath)
{
    // The second folder is listed by its link, while the program below lies in the real opt. The
    // reverse is tried too: apps-link is not listed, but leads into a listed folder. Both must
    // count as inside.
    const std::vector<fs::path> folders{root / "Applications", root / "opt-link"};
    fs::create_directories(root / "Applications");
    fs::create_directories(root / "opt");
    fs::create_directory_symlink(root / "opt", root / "opt-link");
    fs::create_directory_symlink(root / "Applications", root / "apps-link");
    const auto noVolume = [](const fs::path&) { return std::optional<fs::path>(); };
    const auto volume = [this](const fs::path&) { return std::optional<fs::path>(root / "media"); };

    EXPECT_EQ(AppMove::place(file("Applications/tessiv"), folders, noVolume), Place::applications());
    EXPECT_EQ(AppMove::place(root / "apps-link/tessiv", folders, noVolume), Place::applications());
    EXPECT_EQ(AppMove::place(file("opt/tessiv/tessiv"), folders, noVolume), Place::applications());
    // Applications2 begins with the same letters as Applications, so a plain text prefix test
    // would wrongly accept it. The folder itself, on the next line, is not inside itself either.
    EXPECT_EQ(AppMove::place(file("Applications2/tessiv"), folders, noVolume), Place::elsewhere());
    EXPECT_EQ(AppMove::place(root / "Applications", folders, noVolume), Place::elsewhere());
    // volume answers media for whatever path it is given, so these two lines show the order of the
    // checks: a listed folder wins, and the volume counts when no folder matches.
    EXPECT_EQ(AppMove::place(file("Downloads/tessiv"), folders, volume), Place::diskImage(root / "media"));
    EXPECT_EQ(AppMove::place(root / "Applications/tessiv", folders, volume), Place::applications());
    EXPECT_NE(Place::diskImage(root / "a"), Place::diskImage(root / "b"));
}

TEST_F(AppMoveTest, AFolderOnAWritableFileSystemIsNoReadOnlyVolume)
{
    EXPECT_EQ(AppMove::readOnlyVolume(file("tessiv")), std::nullopt);
    EXPECT_EQ(AppMove::readOnlyVolume(root / "missing"), std::nullopt);
}

TEST_F(AppMoveTest, TheDestinationIsTheFirstFolderThatIsOrCanBeMadeWritable)
{
    // A regular file can neither serve as the folder nor have one made below it, so both ways of
    // failing are covered without touching permissions.
    const fs::path blocked = file("not-a-folder");
    EXPECT_EQ(AppMove::destinationFolder({blocked, root / "new/Applications"}), root / "new/Applications");
    EXPECT_TRUE(fs::is_directory(root / "new/Applications"));
    EXPECT_EQ(AppMove::destinationFolder({blocked, blocked / "below"}), std::nullopt);
    // Root may write despite the permission bits, so a locked folder would prove nothing there.
    if (::geteuid() != 0) {
        fs::create_directories(root / "locked");
        fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(AppMove::destinationFolder({root / "locked", root / "open"}), root / "open");
        EXPECT_EQ(AppMove::destinationFolder({root / "locked/inside"}), std::nullopt);
        fs::permissions(root / "locked", fs::perms::owner_all);
    }
}

TEST_F(AppMoveTest, ACopyKeepsItsRightsAndTakesThePlaceOfAnEarlierOne)
{
    const fs::path source = file("Downloads/Tessiv.AppImage", "new");
    // Rights unlike those of a freshly written file, so that a copy made with default rights would
    // show.
    fs::permissions(source, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    file("Applications/Tessiv.AppImage", "old");
    std::vector<std::string> trashed;
    // Reads the item before moving it away, which proves that the old copy was handed over whole.
    // The rename also frees the name in the destination, as real trashing does.
    const fs::path copy = AppMove::copy(source, root / "Applications", [&](const fs::path& item) {
        trashed.push_back(read(item));
        fs::rename(item, root / "trashed");
    });
    EXPECT_EQ(copy, root / "Applications/Tessiv.AppImage");
    EXPECT_EQ(read(copy), "new");
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(trashed, std::vector<std::string>{"old"});
    EXPECT_EQ(names(root / "Applications"), std::vector<std::string>{"Tessiv.AppImage"});
    EXPECT_EQ(read(source), "new");
}

TEST_F(AppMoveTest, AFailedCopyLeavesTheDestinationAsItWas)
{
    file("Applications/Tessiv.AppImage", "old");
    int trashes = 0;
    // The source cannot be read: the earlier copy is never touched.
    EXPECT_THROW(AppMove::copy(root / "Downloads/missing", root / "Applications", [&](const fs::path&) { ++trashes; }),
                 fs::filesystem_error);
    EXPECT_EQ(trashes, 0);
    // The earlier copy cannot be trashed: it stays, and so does nothing else.
    const fs::path source = file("Downloads/Tessiv.AppImage", "new");
    // A type of its own, so that the test passes only if the callback's exception comes through
    // copy() unchanged, not turned into a filesystem_error.
    struct Refused {};
    EXPECT_THROW(AppMove::copy(source, root / "Applications", [](const fs::path&) { throw Refused{}; }), Refused);
    EXPECT_EQ(names(root / "Applications"), std::vector<std::string>{"Tessiv.AppImage"});
    EXPECT_EQ(read(root / "Applications/Tessiv.AppImage"), "old");
    // No folder to copy into.
    EXPECT_THROW(AppMove::copy(source, root / "missing", [](const fs::path&) {}), fs::filesystem_error);
}
