#pragma once

// The measured description of one hand: which hand, its proportions and its three skin colours.
// Every length except palmLength is in units of the palm length (wrist to middle knuckle), so a
// profile does not depend on the photo's resolution.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

class QImage;
namespace HandGuide {
struct Pose;
}
namespace Platform {
class Vision;
}

struct HandProfile {
    enum class Side { left, right };

    // Gamma-encoded sRGB components, nominally 0...1.
    struct Colour {
        double red = 0;
        double green = 0;
        double blue = 0;
        friend bool operator==(const Colour&, const Colour&) = default;
    };

    struct Finger {
        double knuckle = 0;               // along the palm axis from the wrist
        std::vector<double> phalanges;    // knuckle outwards; three after clamped()
        double width = 0;
        [[nodiscard]] double length() const;
        friend bool operator==(const Finger&, const Finger&) = default;
    };

    struct Thumb {
        double along = 0;                 // base joint along the palm axis
        double out = 0;                   // base joint's distance from the axis, towards the thumb
        double angle = 0;                 // degrees from the axis, towards the thumb
        std::vector<double> phalanges;
        double width = 0;
        [[nodiscard]] double length() const;
        friend bool operator==(const Thumb&, const Thumb&) = default;
    };

    // A record that cannot be encoded, such as one holding a number that is not finite.
    struct EncodeError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    std::optional<Side> side;
    Colour skin;
    Colour shadow;
    Colour highlight;
    double palmLength = 0;   // pixels of the measured photo
    double palmWidth = 0;
    Finger index;
    Finger middle;
    Finger ring;
    Finger little;
    Thumb thumb;

    HandProfile() = default;
    // The shadow and highlight are derived from the skin.
    HandProfile(std::optional<Side> side, Colour skin, double palmLength, double palmWidth, Finger index, Finger middle,
                Finger ring, Finger little, Thumb thumb);

    [[nodiscard]] static const HandProfile& standard();

    // A copy limited to plausible values, every limit taken from the standard profile; never fails.
    [[nodiscard]] HandProfile clamped() const;
    [[nodiscard]] std::array<Finger, 4> fingers() const { return {index, middle, ring, little}; }

    // The profile as the JSON record write() stores; throws EncodeError for a number that is not
    // finite. fromRecord reads one back, nothing when it is not a profile; never throws.
    [[nodiscard]] nlohmann::json record() const;
    [[nodiscard]] static std::optional<HandProfile> fromRecord(const nlohmann::json& record);
    // Pretty-printed with sorted keys, atomically. Throws EncodeError for a number that is not
    // finite, and std::filesystem::filesystem_error when the file cannot be written.
    void write(const std::filesystem::path& path) const;
    // Nothing when the file is missing, unreadable or not a profile; never throws.
    [[nodiscard]] static std::optional<HandProfile> read(const std::filesystem::path& path);

    // (shadow, highlight) of a skin colour.
    [[nodiscard]] static std::pair<Colour, Colour> tones(const Colour& skin);
    [[nodiscard]] static Colour plausibleSkin(const Colour& colour);
    // The value at fraction p of the sorted values; 0 for no values.
    [[nodiscard]] static double percentile(std::vector<double> values, double p);

    // The profile of the hand on a photo, found on it or, when none is found there, from `hint`
    // (the pose of the camera frame the photo was taken from). Throws HandCutout::Failure when
    // there is neither or the pose is not complete.
    [[nodiscard]] static HandProfile measure(const QImage& photo, const std::optional<HandGuide::Pose>& hint,
                                             const Platform::Vision& vision);
    // The profile of the hand in `pose` on the photo; widths need the lifted picture (the hand
    // alone, at the photo's size). Whatever cannot be measured keeps the standard value; without
    // a usable palm, the standard profile with the measured side. Never throws.
    [[nodiscard]] static HandProfile measure(const HandGuide::Pose& pose, const QImage& photo,
                                             const std::optional<QImage>& lifted);

    // "left" or "right"; any other text names no side.
    [[nodiscard]] static std::optional<Side> sideNamed(std::string_view text);
    [[nodiscard]] static std::string_view name(Side side);

    friend bool operator==(const HandProfile&, const HandProfile&) = default;
};
