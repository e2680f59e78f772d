/*
 * Checks how Bundle reads the JSON information file in a folder, and what it does when that file
 * is missing or unusable. The fixture writes the file into a temporary folder and makes a Bundle
 * for it. The last test instead uses the real file that the build places beside the test program,
 * so it depends on the build setup as well as on the code.
 */
#include "Platform/Bundle/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::Bundle;

namespace {

class BundleTest : public testing::Test {
protected:
    void write(const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(Bundle::infoFileName));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    [[nodiscard]] Bundle bundle() const { return Bundle(m_dir.path()); }

    QTemporaryDir m_dir;
};

}   // namespace

TEST_F(BundleTest, ReadsTheInformationFileOfItsFolder)
{
    write(R"({"SupabaseURL":"https://a.example","SupabaseKey":"k","count":3,"on":true})");
    const Bundle b = bundle();
    ASSERT_TRUE(b.info());
    EXPECT_EQ(b.info()->size(), 4);
    EXPECT_EQ(b.text("SupabaseURL"), "https://a.example");
    // text() returns JSON strings only. Numbers and booleans are not converted, but remain
    // available through info().
    EXPECT_EQ(b.text("count"), std::nullopt);
    EXPECT_EQ(b.text("on"), std::nullopt);
    EXPECT_EQ(b.text("missing"), std::nullopt);
    EXPECT_EQ(b.info()->value("count").toInt(), 3);
}

TEST_F(BundleTest, AnythingButOneJsonObjectIsNoInformation)
{
    EXPECT_EQ(bundle().info(), std::nullopt);   // no file at all
    // In order: cut off, an array, a bare string, no bytes, and an object after 2 MiB of spaces.
    // The last is valid JSON, so only its size can rule it out.
    for (const QByteArray& bytes : {QByteArray("{\"SupabaseURL\":"), QByteArray("[1,2]"), QByteArray("\"text\""),
                                    QByteArray(), QByteArray(2 * 1024 * 1024, ' ') + "{}"}) {
        write(bytes);
        EXPECT_EQ(bundle().info(), std::nullopt) << bytes.left(20).toStdString();
    }
    ASSERT_TRUE(QDir(m_dir.path()).remove(Bundle::infoFileName));
    // A folder with the file's name exists but can't be read as a file.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(Bundle::infoFileName));
    EXPECT_EQ(bundle().info(), std::nullopt);
    EXPECT_EQ(Bundle(QString()).info(), std::nullopt);
}

TEST(BundleBuildTest, TheBuildPutsItsInformationBesideTheProgram)
{
    EXPECT_EQ(Bundle::programDirectory(), QCoreApplication::applicationDirPath());
    // Without an argument the folder is the program's own.
    const Bundle b;
    ASSERT_TRUE(b.info()) << "no " << Bundle::infoFileName << " in " << Bundle::programDirectory().toStdString();
    EXPECT_EQ(b.text(Bundle::identifierKey), "com.halvane.tessiv");
    EXPECT_EQ(b.text(Bundle::shortVersionKey), TESSIV_VERSION);
    EXPECT_TRUE(b.text(Bundle::versionKey));
    EXPECT_TRUE(b.text("SupabaseURL"));
    EXPECT_TRUE(b.text("SupabaseKey"));
}
