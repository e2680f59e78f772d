#pragma once

// The built-in pet's picture, drawn at its first use and then kept, so that every build of a tab
// shows the same picture without drawing it again. The application makes one for the library
// tiles and one, smaller, for friends' built-in pets, and hands each to the rooms that show it.

#include <QImage>

#include <optional>

class DefaultPetImage {
public:
    static constexpr int pixels = 240;        // the library tiles'
    static constexpr int friendPixels = 200;  // friends' pets and leaderboard rows

    explicit DefaultPetImage(int side = pixels) : m_side(side) {}

    // None when the picture cannot be drawn; asked again never.
    [[nodiscard]] const std::optional<QImage>& shared();
    [[nodiscard]] bool isDrawn() const { return m_image.has_value(); }

private:
    int m_side;
    std::optional<std::optional<QImage>> m_image;
};
