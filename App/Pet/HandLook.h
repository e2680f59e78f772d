#pragma once

// The hand drawn stroking the pet: one still picture of a stored hand, its painted petting frames
// from open to curled, or the emoji hand. No hand at all is the holder's empty optional.

#include <QImage>

#include <vector>

struct HandLook {
    enum class Kind { image, painted, emoji };

    Kind kind = Kind::emoji;
    QImage image;                 // for image
    std::vector<QImage> frames;   // for painted: open first, curled last

    [[nodiscard]] static HandLook still(QImage image) { return {Kind::image, std::move(image), {}}; }
    [[nodiscard]] static HandLook painted(std::vector<QImage> frames) { return {Kind::painted, {}, std::move(frames)}; }
    [[nodiscard]] static HandLook emoji() { return {}; }

    // By the pictures' identity, not their pixels: the same stored picture is the same look, and
    // comparing painted frames pixel by pixel on every publish would cost more than a redraw.
    friend bool operator==(const HandLook& a, const HandLook& b);
};
