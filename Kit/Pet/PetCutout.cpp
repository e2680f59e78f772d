#include "Kit/Pet/PetCutout.h"

#include "Platform/Vision/Vision.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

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
// multi-scan file keeps every coefficient (2 bytes a sample) until its last scan, so a tiny file
// whose header claims a huge frame would take gigabytes. 0 for a single-scan JPEG, which decodes
// row by row, and for a header that cannot be read (the decoder stops at it too).
qint64 jpegCoefficientBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(2) != QByteArrayLiteral("\xff\xd8"))
        return 0;
    qint64 frameBytes = 0;
    int frameComponents = 0;
    bool progressive = false;
    for (;;) {
        const QByteArray marker = file.read(4);   // 0xff, the type, a big-endian length that counts itself
        if (marker.size() < 4 || uchar(marker[0]) != 0xff)
            return 0;
        const int type = uchar(marker[1]);
        const int length = uchar(marker[2]) << 8 | uchar(marker[3]);
        const QByteArray body = file.read(std::max(0, length - 2));
        if (length < 2 || body.size() != length - 2)
            return 0;
        const auto byte = [&](int i) { return i < body.size() ? int(uchar(body[i])) : 0; };
        if (type == 0xda)   // the first scan: several are needed when it lacks some of the components
            return frameComponents > 0 && (progressive || byte(0) < frameComponents) ? frameBytes : 0;
        const bool frame = type >= 0xc0 && type <= 0xcf && type != 0xc4 && type != 0xc8 && type != 0xcc;
        if (!frame)
            continue;
        progressive = (type & 3) == 2;
        const qint64 height = byte(1) << 8 | byte(2), width = byte(3) << 8 | byte(4);
        frameComponents = byte(5);
        if (body.size() < 6 + 3 * frameComponents)
            return 0;
        const auto horizontal = [&](int c) { return byte(7 + 3 * c) >> 4; };   // sampling factors
        const auto vertical = [&](int c) { return byte(7 + 3 * c) & 15; };
        int maxH = 1, maxV = 1;
        for (int c = 0; c < frameComponents; ++c) {
            maxH = std::max(maxH, horizontal(c));
            maxV = std::max(maxV, vertical(c));
        }
        frameBytes = 0;
        for (int c = 0; c < frameComponents; ++c)
            frameBytes += width * horizontal(c) / maxH * (height * vertical(c) / maxV) * 2;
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
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setAutoTransform(true);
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
    qint64 bytes = qint64(decoded.width()) * decoded.height() * 4;
    if (reader.format() == "jpeg")
        bytes += jpegCoefficientBytes(reader.fileName());
    if (bytes > decodeLimitBytes)
        return std::nullopt;

    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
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
    const int width = instanceMask.width();
    const int height = instanceMask.height();
    std::vector<std::uint8_t> labels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        std::copy_n(instanceMask.constScanLine(y), width, labels.begin() + std::ptrdiff_t(y) * width);
    return instances(labels, width, height, inside, 0.5);
}

std::set<int> instances(const std::vector<std::uint8_t>& labels, int width, int height, const QRectF& inside, double share)
{
    if (width <= 0 || height <= 0 || labels.size() < std::size_t(width) * std::size_t(height))
        return {};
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
        const std::uint8_t* row = labels.data() + std::ptrdiff_t(y) * width;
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
