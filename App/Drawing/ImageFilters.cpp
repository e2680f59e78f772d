/*
 * Changes colours pixel by pixel and lays a blurred, tinted copy of a picture's coverage beneath
 * it. saturate and brighten edit in place through eachPixel, which converts the picture to
 * premultiplied form and keeps each pixel's alpha. withShadow leaves its input alone and returns a
 * new picture of the same pixel size and pixel ratio.
 */
#include "App/Drawing/ImageFilters.h"

#include "Kit/Hand/Canvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Rec. 709 luma weights, as colour controls use.
constexpr double lumaRed = 0.2126;
constexpr double lumaGreen = 0.7152;
constexpr double lumaBlue = 0.0722;

void premultiplied(QImage& image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
}

// The limit is the pixel's alpha because a premultiplied colour may not exceed it: 130 at alpha
// 100 is stored as 100.
std::uint8_t channel(double value, int alpha)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, static_cast<long>(alpha)));
}

template <typename Change>
void eachPixel(QImage& image, Change change)
{
    premultiplied(image);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(row[x]);
            // Fully transparent pixels are left untouched, as they have no colour to change.
            if (a == 0)
                continue;
            double r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            change(r, g, b, a);
            row[x] = qRgba(channel(r, a), channel(g, a), channel(b, a), a);
        }
    }
}

}   // namespace

namespace ImageFilters {

void saturate(QImage& image, double amount)
{
    if (amount == 1)
        return;
    // With amount 0.15 an opaque pixel (200, 100, 50) has a luma of 117.65 and becomes (130, 115,
    // 108). The mix is linear, so it works on premultiplied values as they are.
    eachPixel(image, [amount](double& r, double& g, double& b, int) {
        const double luma = lumaRed * r + lumaGreen * g + lumaBlue * b;
        r = luma + amount * (r - luma);
        g = luma + amount * (g - luma);
        b = luma + amount * (b - luma);
    });
}

void brighten(QImage& image, double amount)
{
    if (amount == 0)
        return;
    eachPixel(image, [amount](double& r, double& g, double& b, int a) {
        const double step = amount * a;   // premultiplied: a full step only where fully covered
        r += step;
        g += step;
        b += step;
    });
}

QImage withShadow(const QImage& image, const QColor& colour, double radius, QPointF offset)
{
    if (image.isNull())
        return image;
    // A shadow's blur reads as a Gaussian of half its radius; a wide one is blurred at half size,
    // which no eye tells apart and costs a quarter.
    const double sigma = std::max(radius / 2, 0.5);
    // A radius of 6 pixels gives a sigma of 3, so the coverage is halved in size and blurred with
    // 1.5; a radius of 3 gives 1.5 and stays at full size.
    const int shrink = sigma >= 2 ? 2 : 1;
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    source.setDevicePixelRatio(1);
    const QImage small = shrink == 1 ? source
                                     : source.scaled(std::max(1, source.width() / shrink),
                                                     std::max(1, source.height() / shrink), Qt::IgnoreAspectRatio,
                                                     Qt::FastTransformation);
    Canvas canvas;
    canvas.width = small.width();
    canvas.height = small.height();
    Canvas::Mask cover(static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height));
    for (int y = 0; y < canvas.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < canvas.width; ++x)
            cover[static_cast<std::size_t>(y) * canvas.width + x] = static_cast<float>(qAlpha(row[x])) / 255.0f;
    }
    const Canvas::Mask blurred = canvas.blur(cover, sigma / shrink);
    QImage shadow(canvas.width, canvas.height, QImage::Format_ARGB32_Premultiplied);
    const QRgb tint = colour.rgba();
    for (int y = 0; y < canvas.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < canvas.width; ++x) {
            const double a = blurred[static_cast<std::size_t>(y) * canvas.width + x] * qAlpha(tint);
            // The tint is multiplied by the shadow's own alpha, as the premultiplied format
            // requires.
            const double share = a / 255.0;
            row[x] = qRgba(channel(qRed(tint) * share, 255), channel(qGreen(tint) * share, 255),
                           channel(qBlue(tint) * share, 255), channel(a, 255));
        }
    }
    // No larger than the source, so a shadow reaching past the edge is cut off; the caller must
    // leave a margin around the picture.
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn in pixels, whatever the pictures' pixel ratio says.
    const double ratio = image.devicePixelRatio();
    painter.scale(1 / ratio, 1 / ratio);
    // The target rectangle has the source's full size, which stretches a half-size shadow back.
    // The picture is drawn after it and so covers it.
    painter.drawImage(QRectF(offset, QSizeF(source.size())), shadow);
    painter.drawImage(QPointF(0, 0), source);
    return result;
}

}   // namespace ImageFilters
