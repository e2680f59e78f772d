#include "Kit/Pet/PetCutout.h"

#include "Platform/Files/Files.h"
#include "Platform/Vision/Vision.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace PetCutout {

namespace {

constexpr char notACatOrDogText[] =
    "Tessiv couldn't find a cat or a dog in that photo. Try one where your pet is clearly in view.";

// The most a photo may take while it is decoded, before any scaling: a forged header cannot make
// the import allocate more than this.
constexpr qint64 decodeLimitBytes = qint64(256) << 20;

constexpr int topEdgeRows = 96;

std::optional<Species> speciesOf(const QString& identifier)
{
    if (identifier == Platform::Vision::catIdentifier)
        return Species::cat;
    if (identifier == Platform::Vision::dogIdentifier)
        return Species::dog;
    return std::nullopt;
}

// `size` shrunk so its longer side is `maxSide`, each side truncated but at least 1. Whole numbers,
// because the factor in floating point can leave the longer side one pixel short.
QSize fitted(QSize size, int maxSide)
{
    const qint64 longer = std::max(size.width(), size.height());
    return {int(std::max<qint64>(1, size.width() * qint64(maxSide) / longer)),
            int(std::max<qint64>(1, size.height() * qint64(maxSide) / longer))};
}

// What a JPEG decoder holds for the whole image however small it decodes: a progressive or
// multi-scan file keeps every coefficient (a block of 64, 2 bytes each) until its last scan, so a
// tiny file whose header claims a huge frame would take gigabytes. The markers are read as the
// decoder reads them: bytes before a marker's 0xff are skipped, and so are repeated 0xff fills.
// 0 for a single-scan JPEG, which decodes row by row, and wherever the decoder itself would stop
// before its first scan.
qint64 jpegCoefficientBytes(QIODevice& device)
{
    const auto next = [&device](int& byte) {
        char c = 0;
        if (!device.getChar(&c))
            return false;
        byte = uchar(c);
        return true;
    };
    const auto skip = [&](qint64 count) {
        while (count > 0) {
            const qint64 n = device.skip(count);
            if (n <= 0)
                return false;
            count -= n;
        }
        return true;
    };
    int a = 0, b = 0;
    if (!next(a) || !next(b) || a != 0xff || b != 0xd8)
        return 0;
    qint64 frameBytes = 0;
    int frameComponents = 0;
    bool progressive = false;
    for (;;) {
        int type = 0;
        do {   // the next marker; a 0xff followed by 0 is scan data, which is skipped too
            int c = 0;
            do {
                if (!next(c))
                    return 0;
            } while (c != 0xff);
            do {
                if (!next(type))
                    return 0;
            } while (type == 0xff);
        } while (type == 0);
        if (type == 0x01 || (type >= 0xd0 && type <= 0xd8))   // markers without a length
            continue;
        if (type == 0xd9)   // the end of the image, before any scan
            return 0;
        int high = 0, low = 0;
        if (!next(high) || !next(low))
            return 0;
        const int length = high << 8 | low;   // counts itself
        const bool sequential = type == 0xc0 || type == 0xc1 || type == 0xc9;
        const bool multiScanFrame = type == 0xc2 || type == 0xca;
        if (sequential || multiScanFrame) {
            if (frameComponents > 0)   // a second frame header is an error to the decoder
                return 0;
            const QByteArray body = device.read(std::max(0, length - 2));
            const auto byte = [&](int i) { return int(uchar(body[i])); };
            if (body.size() < 6)
                return 0;
            const qint64 height = byte(1) << 8 | byte(2), width = byte(3) << 8 | byte(4);
            const int components = byte(5);
            if (components < 1 || components > 10 || length != 8 + 3 * components || body.size() != length - 2 ||
                width == 0 || height == 0)
                return 0;
            int maxH = 1, maxV = 1;
            for (int c = 0; c < components; ++c) {
                const int h = byte(7 + 3 * c) >> 4, v = byte(7 + 3 * c) & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4)
                    return 0;
                maxH = std::max(maxH, h);
                maxV = std::max(maxV, v);
            }
            // Each component's blocks, rounded up to whole blocks and to its sampling factors.
            const auto blocks = [](qint64 size, int factor, int max) { return (size * factor + 8 * max - 1) / (8 * max); };
            const auto roundUp = [](qint64 n, int factor) { return (n + factor - 1) / factor * factor; };
            for (int c = 0; c < components; ++c) {
                const int h = byte(7 + 3 * c) >> 4, v = byte(7 + 3 * c) & 15;
                frameBytes += roundUp(blocks(width, h, maxH), h) * roundUp(blocks(height, v, maxV), v) * 64 * 2;
            }
            frameComponents = components;
            progressive = multiScanFrame;
            continue;
        }
        if (type == 0xda) {   // the first scan: several are needed when it lacks some of the components
            int inScan = 0;
            if (frameComponents == 0 || !next(inScan))
                return 0;
            return progressive || inScan < frameComponents ? frameBytes : 0;
        }
        const bool skipped = type == 0xc4 || type == 0xcc || type == 0xdb || type == 0xdc || type == 0xdd ||
                             (type >= 0xe0 && type <= 0xef) || type == 0xfe;
        if (!skipped)   // another kind of frame, or a marker the decoder does not know: it stops
            return 0;
        if (length > 2 && !skip(length - 2))
            return 0;
    }
}

// A fraction of `count` as an index in 0...count, floored or ceiled; not-a-number counts as 0.
int scaledIndex(double fraction, int count, bool roundUp)
{
    const double v = fraction * count;
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(roundUp ? std::ceil(v) : std::floor(v), 0.0, double(count)));
}

// The labels with at least `share` of their pixels inside `inside`, and the one with the most
// pixels there; `rowAt(y)` gives a row of `width` labels.
template <typename Rows>
std::set<int> instancesOf(Rows rowAt, int width, int height, const QRectF& inside, double share)
{
    const bool finite = std::isfinite(inside.x()) && std::isfinite(inside.y()) && std::isfinite(inside.width())
                        && std::isfinite(inside.height());
    const double minX = inside.x(), maxX = inside.x() + inside.width();
    const double minY = inside.y(), maxY = inside.y() + inside.height();
    const int firstColumn = finite ? scaledIndex(minX, width, false) : 0;
    const int endColumn = finite ? scaledIndex(maxX, width, true) : 0;
    const int firstRow = finite ? scaledIndex(1 - maxY, height, false) : 0;
    const int endRow = finite ? scaledIndex(1 - minY, height, true) : 0;

    std::array<std::int64_t, 256> total{};
    std::array<std::int64_t, 256> within{};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rowAt(y);
        const bool rowInside = y >= firstRow && y < endRow;
        for (int x = 0; x < width; ++x) {
            ++total[row[x]];
            if (rowInside && x >= firstColumn && x < endColumn)
                ++within[row[x]];
        }
    }

    std::set<int> result;
    int mostInside = 0;
    std::int64_t mostPixels = 0;   // a label needs a pixel inside to be the one with the most
    for (int label = 1; label < 256; ++label) {
        if (total[label] > 0 && share * double(total[label]) <= double(within[label]))
            result.insert(label);
        if (within[label] > mostPixels) {
            mostInside = label;
            mostPixels = within[label];
        }
    }
    if (mostInside != 0)
        result.insert(mostInside);
    return result;
}

}   // namespace

QString Failure::message() const
{
    return QString::fromUtf8(notACatOrDogText);
}

const char* Failure::what() const noexcept
{
    return notACatOrDogText;
}

std::optional<QImage> load(const std::filesystem::path& file, int maxPixels)
{
    if (maxPixels <= 0)
        return std::nullopt;
    const std::unique_ptr<QFile> device = Platform::Files::openRegular(file);
    if (!device)
        return std::nullopt;
    // Scanned before the reader reads anything; 0 unless the file is a JPEG.
    const qint64 coefficientBytes = jpegCoefficientBytes(*device);
    if (!device->seek(0))
        return std::nullopt;
    QImageReader reader(device.get());
    reader.setAutoTransform(true);
    // Also the decoder's own limit on the picture it makes, whatever size the header declared.
    reader.setAllocationLimit(int(decodeLimitBytes >> 20));
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return std::nullopt;

    QSize target = declared;
    const int longest = std::max(declared.width(), declared.height());
    if (longest > maxPixels) {
        target = fitted(declared, maxPixels);
        reader.setScaledSize(target);
    }
    // A decoder that scales while decoding still works at up to an eighth of the full size first;
    // one that cannot scale decodes the full image.
    QSize decoded = declared;
    if (reader.supportsOption(QImageIOHandler::ScaledSize))
        decoded = target.expandedTo(declared / 8);
    const qint64 bytes = qint64(decoded.width()) * decoded.height() * 4 + coefficientBytes;
    if (bytes > decodeLimitBytes)
        return std::nullopt;

    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // What was decoded can be larger than the header said (a GIF's screen around its first frame).
    if (std::max(image.width(), image.height()) > maxPixels)
        image = image.scaled(fitted(image.size(), maxPixels), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

Result make(const QImage& photo, const Platform::Vision& vision)
{
    const std::optional<Animal> animal = detectAnimal(photo, vision);
    if (!animal)
        throw Failure(Failure::Case::notACatOrDog);
    if (const std::optional<QImage> subject = liftSubject(photo, animal->box, vision)) {
        if (const std::optional<QRect> bounds = opaqueBounds(*subject, 8)) {
            const QImage crop = subject->copy(*bounds);
            if (!crop.isNull())
                return {scaled(crop, maxSide), true, animal->species};
        }
    }
    return {scaled(photo, maxSide), false, animal->species};
}

std::optional<Animal> detectAnimal(const QImage& picture, const Platform::Vision& vision)
{
    const auto objects = vision.recognizeAnimals(picture);
    if (!objects)
        return std::nullopt;
    std::optional<Animal> best;
    double bestConfidence = 0;   // so the first label counts only above 0; a tie keeps the earlier one
    for (const Platform::Vision::RecognizedObject& object : *objects) {
        for (const Platform::Vision::Label& label : object.labels) {
            const std::optional<Species> species = speciesOf(label.identifier);
            if (!species || !(label.confidence > bestConfidence))
                continue;
            best = Animal{*species, object.boundingBox};
            bestConfidence = label.confidence;
        }
    }
    return best;
}

std::optional<QImage> liftSubject(const QImage& picture, const std::optional<QRectF>& around, const Platform::Vision& vision)
{
    const auto observations = vision.foregroundInstances(picture, around);
    if (!observations || observations->empty())
        return std::nullopt;
    const Platform::Vision::InstanceObservation& observation = observations->front();
    if (observation.allInstances.empty())
        return std::nullopt;
    std::set<int> keep = observation.allInstances;
    if (around) {
        const std::optional<std::set<int>> inside = instances(observation.instanceMask, *around);
        if (inside && !inside->empty())
            keep = *inside;
    }
    return observation.maskedImage(keep);
}

std::optional<std::set<int>> instances(const QImage& instanceMask, const QRectF& inside)
{
    if (instanceMask.isNull() || instanceMask.depth() != 8 || instanceMask.format() == QImage::Format_Indexed8)
        return std::nullopt;
    // Read in place: a photo's mask is millions of labels.
    return instancesOf([&](int y) { return instanceMask.constScanLine(y); }, instanceMask.width(), instanceMask.height(), inside, 0.5);
}

std::set<int> instances(const std::vector<std::uint8_t>& labels, int width, int height, const QRectF& inside, double share)
{
    if (width <= 0 || height <= 0 || labels.size() < std::size_t(width) * std::size_t(height))
        return {};
    return instancesOf([&](int y) { return labels.data() + std::ptrdiff_t(y) * width; }, width, height, inside, share);
}

std::optional<QRect> opaqueBounds(const QImage& picture, std::uint8_t threshold)
{
    const QImage bitmap = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return std::nullopt;
    int left = bitmap.width(), right = -1, top = bitmap.height(), bottom = -1;
    for (int y = 0; y < bitmap.height(); ++y) {
        const uchar* row = bitmap.constScanLine(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            if (row[4 * x + 3] <= threshold)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    if (right < 0)
        return std::nullopt;
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

std::optional<QImage> cropToOpaque(const QImage& picture, std::uint8_t threshold)
{
    const std::optional<QRect> bounds = opaqueBounds(picture, threshold);
    if (!bounds)
        return std::nullopt;
    QImage crop = picture.copy(*bounds);
    if (crop.isNull())
        return std::nullopt;
    return crop;
}

QImage scaled(const QImage& picture, int maxSide)
{
    const int longer = std::max(picture.width(), picture.height());
    if (longer <= maxSide)
        return picture;
    const QImage out = picture.scaled(fitted(picture.size(), maxSide), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return out.isNull() ? picture : out;
}

std::vector<double> topEdge(const QImage& picture, int columns, std::uint8_t threshold)
{
    if (columns <= 0)
        return {};
    QImage bitmap(columns, topEdgeRows, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return std::vector<double>(std::size_t(columns), 0.0);
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, columns, topEdgeRows), picture);
    }
    std::vector<double> edge(std::size_t(columns), 1.0);
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < topEdgeRows; ++y) {
            if (bitmap.constScanLine(y)[4 * x + 3] > threshold) {
                edge[std::size_t(x)] = double(y) / topEdgeRows;
                break;
            }
        }
    }
    return edge;
}

double top(const std::vector<double>& values, double from, double to)
{
    if (values.empty())
        return 0;
    const int n = int(values.size());
    const int first = std::clamp(scaledIndex(from, n, false), 0, n - 1);
    const int last = std::clamp(scaledIndex(to, n, false), first, n - 1);
    double sum = 0;
    for (int i = first; i <= last; ++i)
        sum += values[std::size_t(i)];
    return sum / (last - first + 1);
}

}   // namespace PetCutout
