// The picture check over any bytes: it never reads outside them, what it rebuilds passes again
// unchanged, and a decoded picture is never larger than asked for.

#include "Kit/Cloud/FriendPicture.h"
#include "fuzz/Fuzz.h"

#include <QLoggingCategory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The decoder's complaints about broken files would drown libFuzzer's own report.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)FriendPicture::pngSize(bytes);
    const std::optional<QByteArray> clean = FriendPicture::sanitized(bytes);
    if (!clean)
        return 0;
    FUZZ_CHECK(clean->size() <= bytes.size());
    FUZZ_CHECK(FriendPicture::sanitized(*clean) == clean);
    for (const int side : {FriendPicture::thumbnailSide, 7}) {
        if (const std::optional<QImage> picture = FriendPicture::image(bytes, side)) {
            FUZZ_CHECK(!picture->isNull());
            FUZZ_CHECK(picture->width() <= side && picture->height() <= side);
        }
    }
    return 0;
}
