/*
 * Turns picture jobs and their outcomes into bytes and back. Every message starts with the magic,
 * the version and a task or kind byte. Writer appends the fields and Reader takes them in the same
 * order, so a change to one side needs the same change on the other. Reading only moves forward,
 * and a read that runs past the end gives nothing. The body's value finally passes through whole,
 * which drops it if bytes are left over.
 */
#include "Kit/PictureJob.h"

#include <QColorSpace>

#include <nlohmann/json.hpp>

#include <array>
#include <cstring>
#include <string>

namespace PictureJob {

namespace {

constexpr std::array<char, 4> magic{'T', 'S', 'V', 'P'};
constexpr std::uint8_t version = 1;
constexpr std::uint32_t maxProfileBytes = 64 * 1024;
// A photo's colour profile; the ones QColorSpace reads (matrix and curves) are far smaller.
constexpr std::uint32_t maxColourProfileBytes = 1024 * 1024;
// The magic, the version and the kind.
constexpr qsizetype headerBytes = 4 + 1 + 1;
// The format code, the width, the height and the size of the colour profile; the pixels and the
// profile itself come on top.
constexpr qsizetype pictureHeaderBytes = 1 + 4 + 4 + 4;

// Reply kinds, in the order of Reply's alternatives.
enum class Kind : std::uint8_t { petResult = 1, paintedHand = 2, petRefusal = 3, handRefusal = 4 };

// The formats pictures keep on the way; their pixels are 4 bytes each.
constexpr std::array<QImage::Format, 6> formats{
    QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888_Premultiplied, QImage::Format_ARGB32,
    QImage::Format_RGBA8888,            QImage::Format_RGB32,                  QImage::Format_RGBX8888};

class Writer {
public:
    void byte(std::uint8_t value) { m_bytes.append(char(value)); }
    // Lowest byte first whatever the machine's order: 0x01020304 goes out as 04 03 02 01.
    void word(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            byte(std::uint8_t(value >> shift));
    }
    void raw(const void* data, qsizetype size) { m_bytes.append(static_cast<const char*>(data), size); }
    void header(std::uint8_t kind)
    {
        raw(magic.data(), qsizetype(magic.size()));
        byte(version);
        byte(kind);
    }
    void picture(const QImage& given)
    {
        QImage picture = given;
        // The position in formats is what travels, so reordering that array changes the meaning of
        // the bytes.
        std::size_t code = 0;
        while (code < formats.size() && formats[code] != picture.format())
            ++code;
        if (code == formats.size() && !picture.isNull()) {
            picture = picture.convertToFormat(formats[0]);
            code = 0;
        }
        // Also reached when the conversion above failed, as that leaves a null image.
        if (picture.isNull()) {   // which no reader accepts
            byte(1);
            word(0);
            word(0);
            word(0);
            return;
        }
        // Counted from 1, so a zero byte is never a format: ARGB32_Premultiplied is 1 and RGBX8888
        // is 6.
        byte(std::uint8_t(code + 1));
        word(std::uint32_t(picture.width()));
        word(std::uint32_t(picture.height()));
        const QByteArray colourProfile = picture.colorSpace().isValid() ? picture.colorSpace().iccProfile() : QByteArray();
        m_bytes.reserve(m_bytes.size() + qsizetype(picture.width()) * picture.height() * 4 + 4 + colourProfile.size());
        // Row by row and width × 4 bytes each, so the layout does not depend on how the image
        // spaces its rows. The pixels go out as they lie in memory, unlike the words, whose byte
        // order is fixed.
        for (int y = 0; y < picture.height(); ++y)
            raw(picture.constScanLine(y), qsizetype(picture.width()) * 4);
        word(std::uint32_t(colourProfile.size()));
        raw(colourProfile.constData(), colourProfile.size());
    }
    // Callable only on a writer that is given up, hence the std::move(writer) in both encoders:
    // the buffer is moved out, not copied.
    [[nodiscard]] QByteArray bytes() && { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    [[nodiscard]] std::optional<QByteArrayView> take(qsizetype size)
    {
        // Compares with what is left instead of adding to m_at, so a huge size cannot overflow the
        // sum. A refused take leaves the position where it was.
        if (size < 0 || size > m_bytes.size() - m_at)
            return std::nullopt;
        const QByteArrayView part = m_bytes.sliced(m_at, size);
        m_at += size;
        return part;
    }
    [[nodiscard]] std::optional<std::uint8_t> byte()
    {
        const auto part = take(1);
        return part ? std::optional(std::uint8_t(part->at(0))) : std::nullopt;
    }
    [[nodiscard]] std::optional<std::uint32_t> word()
    {
        const auto part = take(4);
        if (!part)
            return std::nullopt;
        std::uint32_t value = 0;
        // Starts from the last byte, the highest one, which undoes the order of Writer::word.
        for (int i = 3; i >= 0; --i)
            value = value << 8 | std::uint8_t(part->at(i));
        return value;
    }
    // The kind after a valid header.
    [[nodiscard]] std::optional<std::uint8_t> header()
    {
        const auto start = take(qsizetype(magic.size()));
        // The order matters: the magic is compared before byte() moves on to the version. An input
        // that ends before the version is refused too, since an empty optional differs from every
        // value.
        if (!start || std::memcmp(start->data(), magic.data(), magic.size()) != 0 || byte() != version)
            return std::nullopt;
        return byte();
    }
    [[nodiscard]] std::optional<QImage> picture(int maxSide)
    {
        const auto code = byte();
        const auto width = word();
        const auto height = word();
        // The code is checked against both ends because formats is indexed with code − 1 below.
        if (!code || !width || !height || *code < 1 || *code > formats.size())
            return std::nullopt;
        // Compared as unsigned, before the casts to int: a width of 0xFFFFFFFF is refused here
        // instead of turning into −1.
        if (*width == 0 || *height == 0 || *width > std::uint32_t(maxSide) || *height > std::uint32_t(maxSide))
            return std::nullopt;
        const qsizetype row = qsizetype(*width) * 4;
        // Taking the pixels first proves that the input really holds them before an image of that
        // size is allocated. The product is formed in qsizetype: 8192 × 8192 × 4 is 268435456
        // bytes.
        const auto pixels = take(row * qsizetype(*height));
        if (!pixels)
            return std::nullopt;
        const auto colourProfileSize = word();
        if (!colourProfileSize || *colourProfileSize > maxColourProfileBytes)
            return std::nullopt;
        const auto colourProfile = take(qsizetype(*colourProfileSize));
        if (!colourProfile)
            return std::nullopt;
        QImage picture(int(*width), int(*height), formats[*code - 1]);
        if (picture.isNull())
            return std::nullopt;
        // The image is uninitialised until here, and these copies fill each row's full width × 4
        // bytes.
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(picture.scanLine(y), pixels->data() + row * y, std::size_t(row));
        // An empty profile means no colour space and is fine; one that is present but does not
        // parse refuses the whole picture.
        if (!colourProfile->isEmpty()) {
            const QColorSpace space = QColorSpace::fromIccProfile(colourProfile->toByteArray());
            if (!space.isValid())
                return std::nullopt;
            picture.setColorSpace(space);
        }
        return picture;
    }
    [[nodiscard]] bool atEnd() const { return m_at == m_bytes.size(); }

private:
    // Only a view: the caller's bytes must outlive the reader and every part that take returns.
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

// The value read, when the whole input was read.
template <class T>
std::optional<T> whole(const Reader& reader, std::optional<T> value)
{
    // The reader comes by reference and is asked only here, after the argument value has been
    // read, so a call such as whole(reader, readPetResult(reader, maxSide)) sees the final
    // position.
    return reader.atEnd() ? std::move(value) : std::nullopt;
}

std::optional<Reply> readPetResult(Reader& reader, int maxSide)
{
    const auto isCutout = reader.byte();
    const auto species = reader.byte();
    // Checking species covers isCutout as well: if the first byte is missing, so is the second.
    // Only 0 and 1 pass as the flag, and species must be a valid index into allCases.
    if (!species || *isCutout > 1 || *species >= SpeciesText::allCases.size())
        return std::nullopt;
    std::optional<QImage> image = reader.picture(maxSide);
    if (!image)
        return std::nullopt;
    return PetCutout::Result{std::move(*image), *isCutout == 1, SpeciesText::allCases[*species]};
}

std::optional<Reply> readPaintedHand(Reader& reader, int maxSide)
{
    std::optional<QImage> image = reader.picture(maxSide);
    // The length is read only after a good picture; otherwise it stays empty and the next test
    // refuses both cases at once.
    const auto length = image ? reader.word() : std::nullopt;
    if (!length || *length > maxProfileBytes)
        return std::nullopt;
    const auto text = reader.take(qsizetype(*length));
    if (!text)
        return std::nullopt;
    // The last argument turns exceptions off, so malformed text gives a discarded value instead of
    // a throw.
    const nlohmann::json record = nlohmann::json::parse(text->begin(), text->end(), nullptr, false);
    if (record.is_discarded())
        return std::nullopt;
    std::optional<HandProfile> profile = HandProfile::fromRecord(record);
    if (!profile)
        return std::nullopt;
    return PaintedHand{std::move(*image), std::move(*profile)};
}

}   // namespace

QByteArray encode(const Request& request)
{
    Writer writer;
    writer.header(std::uint8_t(request.task));
    writer.picture(request.photo);
    return std::move(writer).bytes();
}

QByteArray encode(const Reply& reply)
{
    Writer writer;
    if (const auto* result = std::get_if<PetCutout::Result>(&reply)) {
        // Finds the index that readPetResult looks up again, so both ends need the same order of
        // allCases. The species must be in that list, as nothing else ends the search.
        std::size_t species = 0;
        while (SpeciesText::allCases[species] != result->species)
            ++species;
        writer.header(std::uint8_t(Kind::petResult));
        writer.byte(result->isCutout ? 1 : 0);
        writer.byte(std::uint8_t(species));
        writer.picture(result->image);
    } else if (const auto* hand = std::get_if<PaintedHand>(&reply)) {
        const std::string profile = hand->profile.record().dump();
        writer.header(std::uint8_t(Kind::paintedHand));
        writer.picture(hand->image);
        writer.word(std::uint32_t(profile.size()));
        writer.raw(profile.data(), qsizetype(profile.size()));
    } else if (std::holds_alternative<PetCutout::Failure>(reply)) {
        writer.header(std::uint8_t(Kind::petRefusal));
        writer.byte(std::uint8_t(std::get<PetCutout::Failure>(reply).value()));
    } else {
        writer.header(std::uint8_t(Kind::handRefusal));
        writer.byte(std::uint8_t(std::get<HandCutout::Failure>(reply).value()));
    }
    return std::move(writer).bytes();
}

std::optional<Request> readRequest(QByteArrayView bytes, int maxSide)
{
    Reader reader(bytes);
    const auto task = reader.header();
    // An empty task, from a bad header, differs from both values and is refused here too, so the
    // dereference below is sound.
    if (task != std::uint8_t(Task::cutOut) && task != std::uint8_t(Task::paintHand))
        return std::nullopt;
    std::optional<QImage> photo = reader.picture(maxSide);
    if (!photo)
        return std::nullopt;
    return whole(reader, std::optional(Request{Task(*task), std::move(*photo)}));
}

std::optional<Reply> readReply(QByteArrayView bytes, int maxSide)
{
    Reader reader(bytes);
    const auto kind = reader.header();
    if (!kind)
        return std::nullopt;
    // A byte that names no Kind is still a valid value of the enum, as its underlying type is
    // fixed; it matches no case and falls through to the final return.
    switch (Kind(*kind)) {
    case Kind::petResult:
        return whole(reader, readPetResult(reader, maxSide));
    case Kind::paintedHand:
        return whole(reader, readPaintedHand(reader, maxSide));
    case Kind::petRefusal:
        // The reason byte must be the single one known here; a missing byte compares unequal and
        // is refused as well.
        if (reader.byte() != std::uint8_t(PetCutout::Failure::Case::notACatOrDog))
            return std::nullopt;
        return whole(reader, std::optional<Reply>(PetCutout::Failure(PetCutout::Failure::Case::notACatOrDog)));
    case Kind::handRefusal:
        if (reader.byte() != std::uint8_t(HandCutout::Failure::Case::noHand))
            return std::nullopt;
        return whole(reader, std::optional<Reply>(HandCutout::Failure(HandCutout::Failure::Case::noHand)));
    }
    return std::nullopt;
}

qsizetype maxRequestBytes(int maxSide)
{
    // Widened before multiplying, so the product is not formed in int. With a side of 8192 this is
    // 6 + 13 + 268435456 + 1048576 = 269484051 bytes.
    return headerBytes + pictureHeaderBytes + qsizetype(maxSide) * maxSide * 4 + maxColourProfileBytes;
}

qsizetype maxReplyBytes(int maxSide)
{
    // Adds up the extras of both results: 2 bytes for the cutout flag and species, 4 for the
    // length of the hand's profile, then the profile. One reply carries only one of these sets, so
    // this is an upper bound for either.
    return headerBytes + 2 + pictureHeaderBytes + qsizetype(maxSide) * maxSide * 4 + maxColourProfileBytes + 4 +
           maxProfileBytes;
}

}   // namespace PictureJob
