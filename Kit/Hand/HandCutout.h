#pragma once

// Finding the hand on a photo and the pixel helpers around it. Pixel bytes are four a pixel
// (R, G, B, A, colour premultiplied by alpha), rows packed without padding, the top row first.

#include <QImage>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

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

// A Format_RGBA8888_Premultiplied picture of the bytes; nothing unless they hold exactly
// 4 × width × height bytes of a positive size.
[[nodiscard]] std::optional<QImage> image(const std::vector<std::uint8_t>& bytes, int width, int height);

}   // namespace HandCutout
