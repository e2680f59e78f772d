/*
 * Limits hand profiles to plausible values, derives their tones and converts them to and from
 * JSON. Limiting replaces a proportion that is not finite with the standard hand's value, pulls
 * the others into bounded ranges, and derives shadow and highlight anew from the limited skin.
 * Writing checks every number and throws on a bad one, while reading a file turns any failure into
 * an absent profile. Reading does not limit what it finds, so clamped() must run before code
 * relies on three phalanges or plausible lengths.
 */
#include "Kit/Hand/HandProfile.h"

#include "Kit/Hand/Lab.h"
#include "Kit/Hand/Shading.h"
#include "Kit/JsonRecord.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using Colour = HandProfile::Colour;
using Finger = HandProfile::Finger;
using Thumb = HandProfile::Thumb;
using nlohmann::json;

// v limited to lo...hi; a value that is not finite takes the standard's value.
double limit(double v, double lo, double hi, double standard)
{
    // Infinity too takes the standard's value rather than the nearer bound.
    if (!std::isfinite(v))
        return standard;
    return v <= lo ? lo : (v > hi ? hi : v);
}

// Exactly three phalanges, each within 0.6...1.6 of the standard's; a missing one is the standard's.
std::vector<double> clampedPhalanges(const std::vector<double>& measured, const std::vector<double>& standard)
{
    std::vector<double> result(3);
    for (std::size_t i = 0; i < 3; ++i) {
        // Phalanges past the third are dropped; NAN stands for a missing one, so that limit()
        // picks the standard's.
        const double v = i < measured.size() ? measured[i] : NAN;
        result[i] = limit(v, 0.6 * standard[i], 1.6 * standard[i], standard[i]);
    }
    return result;
}

Finger clampedFinger(const Finger& f, const Finger& s)
{
    // The knuckle's range is an offset, the other ranges are ratios: with the standard index
    // knuckle at 1.01 it may lie in 0.87...1.1, as the upper end of 1.13 is cut to 1.1.
    return {limit(f.knuckle, s.knuckle - 0.14, std::min(s.knuckle + 0.12, 1.1), s.knuckle),
            clampedPhalanges(f.phalanges, s.phalanges), limit(f.width, 0.6 * s.width, 1.6 * s.width, s.width)};
}

double checked(double v)
{
    // JSON has no NaN or infinity and nlohmann::json would write them as null, so encoding stops
    // here instead of losing the value silently.
    if (!std::isfinite(v))
        throw HandProfile::EncodeError("profile.json: a number is not finite");
    return v;
}

json encode(const Colour& c)
{
    return {{"red", checked(c.red)}, {"green", checked(c.green)}, {"blue", checked(c.blue)}};
}

json encode(const std::vector<double>& values)
{
    // An explicit array keeps an empty list as []; a default json is null, which decodeNumbers()
    // rejects.
    json array = json::array();
    for (const double v : values)
        array.push_back(checked(v));
    return array;
}

json encode(const Finger& f)
{
    return {{"knuckle", checked(f.knuckle)}, {"phalanges", encode(f.phalanges)}, {"width", checked(f.width)}};
}

Colour decodeColour(const json& object)
{
    if (!object.is_object())
        throw JsonRecord::DecodeError("not an object");
    return {JsonRecord::number(object, "red"), JsonRecord::number(object, "green"), JsonRecord::number(object, "blue")};
}

std::vector<double> decodeNumbers(const json& array)
{
    if (!array.is_array())
        throw JsonRecord::DecodeError("not an array");
    // The count is not checked here; clamped() brings it to three.
    std::vector<double> values;
    for (const json& v : array)
        values.push_back(JsonRecord::asNumber(v));
    return values;
}

Finger decodeFinger(const json& object)
{
    if (!object.is_object())
        throw JsonRecord::DecodeError("not an object");
    return {JsonRecord::number(object, "knuckle"), decodeNumbers(JsonRecord::field(object, "phalanges")),
            JsonRecord::number(object, "width")};
}

HandProfile decodeProfile(const json& o)
{
    HandProfile p;
    // An absent side stays unset, as record() leaves the key out for such a profile, but an
    // unknown name rejects the whole record.
    if (const auto side = JsonRecord::optionalString(o, "side")) {
        p.side = HandProfile::sideNamed(*side);
        if (!p.side)
            throw JsonRecord::DecodeError("unknown side");
    }
    p.skin = decodeColour(JsonRecord::field(o, "skin"));
    p.shadow = decodeColour(JsonRecord::field(o, "shadow"));
    p.highlight = decodeColour(JsonRecord::field(o, "highlight"));
    p.palmLength = JsonRecord::number(o, "palmLength");
    p.palmWidth = JsonRecord::number(o, "palmWidth");
    p.index = decodeFinger(JsonRecord::field(o, "index"));
    p.middle = decodeFinger(JsonRecord::field(o, "middle"));
    p.ring = decodeFinger(JsonRecord::field(o, "ring"));
    p.little = decodeFinger(JsonRecord::field(o, "little"));
    const json& t = JsonRecord::field(o, "thumb");
    if (!t.is_object())
        throw JsonRecord::DecodeError("not an object");
    p.thumb = {JsonRecord::number(t, "along"), JsonRecord::number(t, "out"), JsonRecord::number(t, "angle"),
               decodeNumbers(JsonRecord::field(t, "phalanges")), JsonRecord::number(t, "width")};
    return p;
}

}   // namespace

double HandProfile::Finger::length() const
{
    // The start value 0.0 makes the sum a double; an int 0 would cut every partial sum to a whole
    // number. No phalanges give 0.
    return std::accumulate(phalanges.begin(), phalanges.end(), 0.0);
}

double HandProfile::Thumb::length() const
{
    return std::accumulate(phalanges.begin(), phalanges.end(), 0.0);
}

HandProfile::HandProfile(std::optional<Side> side, Colour skin, double palmLength, double palmWidth, Finger index,
                         Finger middle, Finger ring, Finger little, Thumb thumb)
    : side(side), skin(skin), palmLength(palmLength), palmWidth(palmWidth), index(std::move(index)),
      middle(std::move(middle)), ring(std::move(ring)), little(std::move(little)), thumb(std::move(thumb))
{
    std::tie(shadow, highlight) = tones(skin);
}

const HandProfile& HandProfile::standard()
{
    // A function-local constant: built once, safely under concurrent first use.
    static const HandProfile profile(std::nullopt, {0.87, 0.68, 0.56}, 0, 1.08, {1.01, {0.45, 0.28, 0.28}, 0.23},
                                     {1.0, {0.48, 0.31, 0.27}, 0.225}, {0.92, {0.43, 0.28, 0.28}, 0.205},
                                     {0.78, {0.33, 0.20, 0.23}, 0.18}, {0.25, 0.44, 27, {0.48, 0.44, 0.37}, 0.25});
    return profile;
}

HandProfile HandProfile::clamped() const
{
    const HandProfile& s = standard();
    HandProfile p;
    p.side = side;
    p.skin = plausibleSkin(skin);
    // Stored tones are dropped, so that all three colours still agree when the skin has been
    // moved.
    std::tie(p.shadow, p.highlight) = tones(p.skin);
    // This length is in pixels of the photo, so it has no upper limit; a negative one or one that
    // is not finite becomes 0.
    p.palmLength = std::isfinite(palmLength) && palmLength >= 0 ? palmLength : 0;
    p.palmWidth = limit(palmWidth, 0.8, 1.45, s.palmWidth);
    p.index = clampedFinger(index, s.index);
    p.middle = clampedFinger(middle, s.middle);
    p.ring = clampedFinger(ring, s.ring);
    p.little = clampedFinger(little, s.little);
    // Overrides the range clampedFinger() allows: lengths are in units of the distance from the
    // wrist to this knuckle, so it is 1 by definition.
    p.middle.knuckle = 1.0;
    const Thumb& st = s.thumb;
    p.thumb = {limit(thumb.along, 0.1, 0.4, st.along), limit(thumb.out, 0.2, 0.6, st.out),
               limit(thumb.angle, 10, 50, st.angle), clampedPhalanges(thumb.phalanges, st.phalanges),
               limit(thumb.width, 0.55 * st.width, 1.6 * st.width, st.width)};
    return p;
}

std::pair<Colour, Colour> HandProfile::tones(const Colour& skin)
{
    const Lab lab(skin);
    const double chroma = lab.chroma();
    const double hue = lab.hue();
    // The shadow is darker, stronger in chroma and turned in hue; the highlight goes 32% of the
    // way to lightness 100, so it cannot pass it. A skin lightness of 70 gives 47.6 and 79.6.
    const Lab shadow = Lab::polar(lab.l * 0.68, chroma * 1.18, hue - 9);
    const Lab highlight = Lab::polar(lab.l + (100 - lab.l) * 0.32, chroma * 0.82, hue + 3);
    return {shadow.colour(), highlight.colour()};
}

Colour HandProfile::plausibleSkin(const Colour& colour)
{
    const Lab lab(colour);
    // Must come before the limits below: comparisons with NaN are false, so a NaN would pass
    // through them unchanged.
    if (!std::isfinite(lab.l) || !std::isfinite(lab.a) || !std::isfinite(lab.b))
        return standard().skin;
    const double lightness = lab.l <= 28 ? 28 : (lab.l > 86 ? 86 : lab.l);
    const double measured = lab.chroma();
    const double chroma = measured <= 12 ? 12 : (measured > 36 ? 36 : measured);
    double hue = 55;
    // Hue means little near grey. A chroma of 0.5 is raised to 12 with the hue 55, where its own
    // accidental hue would become visible.
    if (measured >= 1) {
        const double h = lab.hue();
        hue = h <= 30 ? 30 : (h > 72 ? 72 : h);
    }
    return Lab::polar(lightness, chroma, hue).colour();
}

double HandProfile::percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end(), [](double a, double b) { return a < b; });
    // Picks the element at floor(p * size), without interpolation. For ten values p = 0.5 picks
    // index 5, the sixth smallest, and p = 1 gives 10, capped to 9. A NaN p fails the test below
    // and picks the smallest.
    const double position = p * static_cast<double>(values.size());
    const double last = static_cast<double>(values.size() - 1);
    // The integer conversion only ever sees a finite value within the list.
    const double index = position > 0 ? std::min(std::floor(position), last) : 0;
    return values[static_cast<std::size_t>(index)];
}

std::optional<HandProfile::Side> HandProfile::sideNamed(std::string_view text)
{
    if (text == "left")
        return Side::left;
    if (text == "right")
        return Side::right;
    return std::nullopt;
}

std::string_view HandProfile::name(Side side)
{
    return side == Side::left ? "left" : "right";
}

json HandProfile::record() const
{
    json record = {{"skin", encode(skin)},
                   {"shadow", encode(shadow)},
                   {"highlight", encode(highlight)},
                   {"palmLength", checked(palmLength)},
                   {"palmWidth", checked(palmWidth)},
                   {"index", encode(index)},
                   {"middle", encode(middle)},
                   {"ring", encode(ring)},
                   {"little", encode(little)},
                   {"thumb",
                    {{"along", checked(thumb.along)},
                     {"out", checked(thumb.out)},
                     {"angle", checked(thumb.angle)},
                     {"phalanges", encode(thumb.phalanges)},
                     {"width", checked(thumb.width)}}}};
    // An unknown side is a missing key, not a null, and decodeProfile() reads it back as unset.
    if (side)
        record["side"] = std::string(name(*side));
    return record;
}

std::optional<HandProfile> HandProfile::fromRecord(const json& record)
{
    return JsonRecord::decode(record, decodeProfile);
}

void HandProfile::write(const std::filesystem::path& path) const
{
    // The record is built before the file is touched, so an EncodeError leaves an existing file as
    // it was.
    JsonRecord::write(path, record());
}

std::optional<HandProfile> HandProfile::read(const std::filesystem::path& path)
{
    try {
        const std::optional<json> record = JsonRecord::read(path);
        if (!record)
            return std::nullopt;
        return fromRecord(*record);
    } catch (...) {
        return std::nullopt;   // a record that cannot be read counts as absent, whatever the reason
    }
}
