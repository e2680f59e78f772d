#pragma once

// The built-in pet's picture for the library tiles, drawn at its first use and then kept, so
// that every build of the Pet tab shows the same picture without drawing it again. The
// application makes one and hands it to every room that shows the built-in pet.

#include <QImage>

#include <optional>

class DefaultPetImage {
public:
    static constexpr int pixels = 240;

    // None when the picture cannot be drawn; asked again never.
    [[nodiscard]] const std::optional<QImage>& shared();
    [[nodiscard]] bool isDrawn() const { return m_image.has_value(); }

private:
    std::optional<std::optional<QImage>> m_image;
};
