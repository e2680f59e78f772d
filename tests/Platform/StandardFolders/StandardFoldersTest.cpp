/*
 * Checks that a default-built StandardFolders takes its data and cache folders from the XDG
 * variables, and that looking up a variable gives nothing when it is empty or unset.
 */
#include "Platform/StandardFolders/StandardFolders.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(StandardFoldersTest, TheDefaultsAreTheXdgDataAndCacheFolders)
{
    QTemporaryDir dir;
    const std::string data = dir.filePath("data").toStdString();
    const std::string cache = dir.filePath("cache").toStdString();
    // The only test of its program, so changing the environment touches no other test.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("TESSIV_SOMETHING", "/somewhere", 1);
    setenv("TESSIV_EMPTY", "", 1);
    // Built after the variables are set, so they are in place whether it reads them now or at each
    // query.
    const Platform::StandardFolders folders;
    EXPECT_EQ(folders.applicationSupport(), std::filesystem::path(data));
    EXPECT_EQ(folders.caches(), std::filesystem::path(cache));
    EXPECT_EQ(folders.variable("TESSIV_SOMETHING"), QString("/somewhere"));
    EXPECT_FALSE(folders.variable("TESSIV_EMPTY"));
    EXPECT_FALSE(folders.variable("TESSIV_NEVER_SET"));
    EXPECT_FALSE(std::filesystem::exists(data));   // nothing is created
}
