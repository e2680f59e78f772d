/*
 * Checks that the OpenCV code sits in a module which is mapped at run time and only when asked
 * for. A folder without a usable module must give a null pointer and a reason, while the build
 * tree must give one module to several threads. The process is also looked at from outside,
 * through its memory map, `dlopen` and `ldd`. The build tree test needs a process in which OpenCV
 * is not mapped yet, so nothing before it may load the module.
 */
#include "Platform/Vision/VisionLoader.h"

#include "Platform/Vision/VisionModule.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace {

using Platform::VisionLoader;

// The kernel lists the file behind each mapping here, so OpenCV is found also when it came in as a
// dependency of another library.
bool mapsOpenCv()
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libopencv_") != std::string::npos;
}

struct BrokenCase {
    const char* name;
    const char* copiedFrom;   // nullptr: no file; else a path, or "" for a file of text
    const char* reason;   // in the error
};

class BrokenModule : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenModule, LoadsNothingAndSaysWhy)
{
    const BrokenCase& c = GetParam();
    const QTemporaryDir folder;
    const QString path = folder.filePath(QLatin1String(VisionLoader::fileName));
    // The pointer is tested before it is read, as the case without a file holds nullptr.
    if (c.copiedFrom && *c.copiedFrom)
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(c.copiedFrom), path));
    else if (c.copiedFrom) {
        QFile text(path);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a library\n");
    }
    const VisionLoader loader({QString(), folder.path()});
    EXPECT_EQ(loader.module(), nullptr);
    // Only a part is compared, since the temporary folder is named differently in each run.
    EXPECT_TRUE(loader.error().contains(QLatin1String(c.reason))) << qPrintable(loader.error());
    EXPECT_EQ(loader.module(), nullptr);   // asked again: the same answer, not a second try
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenModule, testing::Values(
    BrokenCase{"Missing", nullptr, "libtessiv-vision.so was not found in "},
    BrokenCase{"NotALibrary", "", "could not be loaded: "},
    BrokenCase{"AnotherLibrary", TESSIV_OTHER_MODULE, "has no entry point"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VisionLoaderTest, MapsOpenCvOnlyOnceTheModuleLoadsFromTheBuildTree)
{
    // Were OpenCV mapped already, the check after the load would prove nothing.
    ASSERT_FALSE(mapsOpenCv());
    const VisionLoader loader;
    std::vector<const Platform::VisionModule*> found(8);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector that no longer grows, so no lock is needed;
    // the joins make the results ready to read.
    for (auto& module : found)
        threads.emplace_back([&] { module = loader.module(); });
    for (auto& thread : threads)
        thread.join();
    ASSERT_NE(found[0], nullptr) << qPrintable(loader.error());
    // A set drops duplicates: size 1 means that all eight threads got the same pointer.
    EXPECT_EQ(std::set(found.begin(), found.end()).size(), 1u);
    EXPECT_TRUE(mapsOpenCv());

    const auto vision = found[0]->vision();
    const auto faces = vision->detectFaces(QImage(64, 64, QImage::Format_RGB32));
    ASSERT_TRUE(faces);   // the cascade was read inside the module
    EXPECT_TRUE(faces->empty());
    QImage wide(40, 20, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    // 40 by 20 has to shrink by 4 to fit the width of 10, which makes the height 5: the
    // proportions are kept.
    EXPECT_EQ(found[0]->fitted(wide, QSize(10, 10)).size(), QSize(10, 5));
}

TEST(VisionLoaderTest, TheModuleRefusesAnotherInterfaceVersion)
{
    // Loads the module first, because RTLD_NOLOAD below finds only a library that is already in
    // the process.
    ASSERT_NE(VisionLoader::shared().module(), nullptr);
    void* library = dlopen(TESSIV_VISION_MODULE_FILE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const auto entry = reinterpret_cast<decltype(&tessiv_vision_module)>(dlsym(library, TESSIV_VISION_MODULE));
    ASSERT_NE(entry, nullptr);
    // Room for 15 characters and the terminator.
    char error[16];
    EXPECT_EQ(entry(TESSIV_VISION_MODULE_VERSION + 1, error, sizeof error), nullptr);
    EXPECT_STREQ(error, "the vision modu");   // cut to fit
    dlclose(library);
}

TEST(VisionLoaderTest, TheProgramLinksNothingOfOpenCv)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(TESSIV_PROGRAM)});
    ASSERT_TRUE(ldd.waitForFinished(10000));
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    // Without this, empty output from `ldd` would let the checks below pass.
    ASSERT_TRUE(libraries.contains(QLatin1String("libQt6Core")));
    for (const char* name : {"libopencv_", "libtbb", "libprotobuf", "liblapack", "libgfortran"})
        EXPECT_FALSE(libraries.contains(QLatin1String(name))) << name;
}

}   // namespace
