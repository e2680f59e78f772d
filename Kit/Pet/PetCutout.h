#pragma once

// Turns a photo of the user's cat or dog into a pet picture: the animal lifted off its background,
// trimmed and scaled down, or the whole photo when it cannot be lifted off. Also the picture helpers
// the rest of the system needs around such pictures. All operations are pure and thread-safe.

#include "Kit/Pet/Species.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace Platform {
class Vision;
}

namespace PetCutout {

// The longest side of a finished pet picture, in pixels.
inline constexpr int maxSide = 640;

struct Result {
    QImage image;
    bool isCutout = false;   // false: the whole photo, shown in a frame
    Species species = Species::unknown;
};

struct Animal {
    Species species = Species::unknown;
    QRectF box;   // normalised, origin at the lower left
    friend bool operator==(const Animal&, const Animal&) = default;
};

class Failure : public std::exception {
public:
    enum class Case { notACatOrDog };
    explicit Failure(Case value) : m_value(value) {}
    [[nodiscard]] Case value() const { return m_value; }
    // The text shown to the user.
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char* what() const noexcept override;
    friend bool operator==(const Failure& a, const Failure& b) { return a.m_value == b.m_value; }

private:
    Case m_value;
};

// The file's first image, upright, never more than `maxPixels` on its longest side; none when the
// file is not a regular file, cannot be read or decoded, or would need too much memory to decode.
[[nodiscard]] std::optional<QImage> load(const std::filesystem::path& file, int maxPixels);

// Throws Failure when no animal is found; every later problem falls back to the whole photo.
[[nodiscard]] Result make(const QImage& photo, const Platform::Vision& vision);
[[nodiscard]] std::optional<Animal> detectAnimal(const QImage& picture, const Platform::Vision& vision);
// The subject transparent outside its mask and cropped to it; `around` picks the instances inside it.
[[nodiscard]] std::optional<QImage> liftSubject(const QImage& picture, const std::optional<QRectF>& around,
                                                const Platform::Vision& vision);

// The labels of an instance mask (Format_Grayscale8) that lie mostly inside a normalised box;
// none when the mask holds no readable bytes.
[[nodiscard]] std::optional<std::set<int>> instances(const QImage& instanceMask, const QRectF& inside);
// Every label with at least `share` of its pixels inside the box, and the label with the most pixels
// inside it. `labels` holds width × height bytes, rows from the top; a box that is not finite holds no pixel.
[[nodiscard]] std::set<int> instances(const std::vector<std::uint8_t>& labels, int width, int height,
                                      const QRectF& inside, double share);

// The smallest pixel rectangle (origin top left) holding every pixel whose alpha exceeds `threshold`.
[[nodiscard]] std::optional<QRect> opaqueBounds(const QImage& picture, std::uint8_t threshold);
[[nodiscard]] std::optional<QImage> cropToOpaque(const QImage& picture, std::uint8_t threshold);
// Scaled down to fit `maxSide`, sizes truncated but at least 1; never enlarged.
[[nodiscard]] QImage scaled(const QImage& picture, int maxSide);

// Per column, left to right, the first row (as a fraction of the height, 0 the very top) whose alpha
// exceeds `threshold`, on a copy stretched to `columns` × 96; 1 for a column with no such row.
[[nodiscard]] std::vector<double> topEdge(const QImage& picture, int columns, std::uint8_t threshold);
// The mean of the values between two fractions of the list's length, both ends included; 0 when empty.
[[nodiscard]] double top(const std::vector<double>& values, double from, double to);

}   // namespace PetCutout

template <>
struct std::hash<PetCutout::Failure> {
    std::size_t operator()(const PetCutout::Failure& failure) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(failure.value()));
    }
};
