#pragma once

// A library folder in a temporary directory, with helpers that lay items out by hand the way a
// copy, an older version or a crash would leave them.

#include "Kit/JsonRecord.h"
#include "Kit/Pet/LibraryError.h"
#include "Kit/Pet/Pet.h"
#include "Kit/Uuid.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace LibraryFixture {

inline QImage picture(QRgb colour = 0xff3366cc)
{
    QImage image(4, 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

inline Pet pet(const char* name, double created, std::set<Uuid> owners = {})
{
    return Pet{Uuid::random(), name, Date{created}, true, Species::cat, std::move(owners)};
}

inline std::filesystem::path root(const QTemporaryDir& dir)
{
    return std::filesystem::path(dir.path().toStdString());
}

// An item folder under any name, with the given record text and, when asked, a picture.
inline std::filesystem::path place(const std::filesystem::path& library, const std::string& folderName,
                                   const std::string& record, bool withImage = true)
{
    const std::filesystem::path folder = library / folderName;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "pet.json") << record;
    if (withImage)
        picture().save(QString::fromStdString((folder / "image.png").string()), "png");
    return folder;
}

inline std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <class Fn>
void expectLibraryError(Fn&& fn, LibraryError::Case expected)
{
    try {
        fn();
        ADD_FAILURE() << "no error";
    } catch (const LibraryError& e) {
        EXPECT_EQ(e, expected);
    }
}

}   // namespace LibraryFixture
