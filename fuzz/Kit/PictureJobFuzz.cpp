// The picture worker's two readers over any bytes: what they accept reads back the same after
// being written again, and no picture is larger than the bound they were given.

#include "Kit/PictureJob.h"
#include "fuzz/Fuzz.h"

namespace {

constexpr int bound = 64;

bool withinBound(const QImage& picture)
{
    return picture.width() <= bound && picture.height() <= bound;
}

void request(QByteArrayView bytes)
{
    const std::optional<PictureJob::Request> read = PictureJob::readRequest(bytes, bound);
    if (!read)
        return;
    FUZZ_CHECK(!read->photo.isNull() && withinBound(read->photo));
    FUZZ_CHECK(PictureJob::encode(*read) == bytes);
}

void reply(QByteArrayView bytes)
{
    const std::optional<PictureJob::Reply> read = PictureJob::readReply(bytes, bound);
    if (!read)
        return;
    if (const auto* result = std::get_if<PetCutout::Result>(&*read))
        FUZZ_CHECK(withinBound(result->image));
    if (const auto* hand = std::get_if<PaintedHand>(&*read)) {
        FUZZ_CHECK(withinBound(hand->image));
        // The profile's text may be spelt otherwise; what it says must survive.
        const auto again = PictureJob::readReply(PictureJob::encode(*read), bound);
        FUZZ_CHECK(again && std::get_if<PaintedHand>(&*again) && *std::get_if<PaintedHand>(&*again) == *hand);
        return;
    }
    FUZZ_CHECK(PictureJob::encode(*read) == bytes);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    request(bytes);
    reply(bytes);
    return 0;
}
