// The photo loader over any file, run under a memory limit (scripts/fuzz sets it): a forged header
// makes it refuse the photo, never allocate past the limit, and what it loads is no larger than
// it was asked for.

#include "Kit/Pet/PetCutout.h"
#include "fuzz/Fuzz.h"

#include <QImage>
#include <QLoggingCategory>

namespace {

void loadsWithin(const std::filesystem::path& file, int maxPixels)
{
    const std::optional<QImage> image = PetCutout::load(file, maxPixels);
    if (!image)
        return;
    FUZZ_CHECK(!image->isNull());
    FUZZ_CHECK(image->width() <= maxPixels && image->height() <= maxPixels);
    FUZZ_CHECK(image->format() == QImage::Format_ARGB32_Premultiplied);
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The decoders' complaints about broken files would drown libFuzzer's own report.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = FuzzFolder::instance().write("photo", data, size);
    // As large as a pet picture may be, and small enough that the seeds are scaled down too.
    loadsWithin(file, PetCutout::maxSide);
    loadsWithin(file, 16);
    return 0;
}
