#pragma once

// Finding the hand on a photo, lifting it off its background, and the pixel helpers around it.
// Pixel bytes are four a pixel (R, G, B, A, colour premultiplied by alpha), rows packed without
// padding, the top row first. Pure apart from the vision requests; safe on any thread.

#include "Kit/Hand/HandGuide.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace Platform {
class Vision;
}

namespace HandCutout {

// The one error of measuring a hand: there is no usable hand on the photo.
class Failure : public std::exception {
public:
    enum class Case { noHand };
    explicit Failure(Case value = Case::noHand) : m_value(value) {}
    [[nodiscard]] Case value() const { return m_value; }
    // The text shown to the user.
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char* what() const noexcept override;
    friend bool operator==(const Failure&, const Failure&) { return true; }

private:
    Case m_value;
};

// The five joint chains from the wrist out to a fingertip: thumb, index, middle, ring, little.
[[nodiscard]] const std::array<std::array<HandGuide::Joint, 5>, 5>& bones();

// The largest hand on the picture (of at most two); none when there is none or the request fails.
[[nodiscard]] std::optional<HandGuide::Pose> detect(const QImage& picture, const Platform::Vision& vision);
// Enough of the hand to measure: wrist, middle knuckle, and six of the four knuckles and four tips.
[[nodiscard]] bool complete(const HandGuide::Pose& pose);
// The box of the pose's usable points padded by 0.12 of its length on every side (the same
// distance on the picture both ways); none without bounds or length.
[[nodiscard]] std::optional<QRectF> paddedBounds(const HandGuide::Pose& pose);
// The picture, at its own size, holding only the hand (Format_RGBA8888_Premultiplied): skinLift's
// picture on a plain background, otherwise the foreground instances that lie mostly inside the
// padded box; none when the request fails or finds none there.
[[nodiscard]] std::optional<QImage> lift(const QImage& picture, const HandGuide::Pose& pose,
                                         const Platform::Vision& vision);
// The hand found from its joints and its skin colour alone: of the pixels within 0.3 palm lengths
// of the pose's bones and palm, those whose colour is nearer the skin sampled along the bones than
// the background sampled just beyond that reach, holes closed, joined to a joint
// (Format_RGBA8888_Premultiplied, the picture's size). None without a palm longer than 4 pixels,
// when the background is not plain (a quarter of it 8 or more from its median colour in L*a*b*,
// lightness counting half), or when skin and background lie closer than that.
[[nodiscard]] std::optional<QImage> skinLift(const QImage& picture, const HandGuide::Pose& pose);
// The element at index count / 2 of the sorted values (the upper middle); 0 for no values.
[[nodiscard]] double median(std::vector<double> values);
// The picture's pixel bytes; none for a null picture.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> rgba(const QImage& picture);

// A Format_RGBA8888_Premultiplied picture of the bytes; nothing unless they hold exactly
// 4 × width × height bytes of a positive size.
[[nodiscard]] std::optional<QImage> image(const std::vector<std::uint8_t>& bytes, int width, int height);

}   // namespace HandCutout
