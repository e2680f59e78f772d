/*
 * Reads and writes the user's settings through the Defaults object each call is given; no state is
 * kept here. registerDefaults supplies the values meant for keys the user has not set, and the
 * getters then clamp or replace what they find instead of reporting an error. The position and the
 * mood are stored in coded form, so each has a reader and a writer that must agree: the position
 * as text with a comma, the mood as JSON.
 */
#include "Kit/Preferences.h"

#include "Kit/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace Preferences {

namespace {

// What petPosition does with a piece: keep it, give up on the whole text, or skip it.
enum class Piece { finite, nonFinite, notANumber };

// A spelled-out infinity or NaN, or a number beyond a double's range, is a number that must not
// place the pet; anything else that does not read as a number is merely ignored.
Piece classify(std::string_view text, double& value)
{
    if (const std::optional<double> v = Numbers::parseDouble(text)) {
        value = *v;
        return Piece::finite;
    }
    // from_chars takes no leading plus, and the sign does not matter for telling the kinds apart.
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole piece must be consumed, so "infx" is not a number. "inf" parses without an error
    // and needs the isfinite test, while "1e999" is reported as out of range.
    const bool whole = !text.empty() && end == text.data() + text.size();
    if (whole && (ec == std::errc::result_out_of_range || (ec == std::errc() && !std::isfinite(v))))
        return Piece::nonFinite;
    return Piece::notANumber;
}

// The shortest text that reads back as the same double, a whole number with ".0".
std::string decimalText(double value)
{
    std::string text = Numbers::shortest(value);
    // Only digits and a minus means a whole number: 12 becomes "12.0", while 0.5 has a point and
    // stays as it is.
    if (text.find_first_not_of("-0123456789") == std::string::npos)
        text += ".0";
    return text;
}

}   // namespace

void registerDefaults(Platform::Defaults& defaults)
{
    defaults.registerDefaults({
        {showPetKey, true},
        {sensorEnabledKey, true},
        {purrKey, false},
        {purrVolumeKey, 0.5},
        {purrSoundKey, QStringLiteral("velour")},
        {dogSoundKey, QStringLiteral("pant")},
        {pointerPettingKey, false},
        {stillKey, false},
        {petHeightKey, petHeightDefault},
        {petOpacityKey, petOpacityDefault},
        {petPositionKey, QString()},
        {handKey, QString()},
    });
}

bool showPet(const Platform::Defaults& defaults)
{
    return defaults.boolean(showPetKey);
}

bool sensorEnabled(const Platform::Defaults& defaults)
{
    return defaults.boolean(sensorEnabledKey);
}

bool purr(const Platform::Defaults& defaults)
{
    return defaults.boolean(purrKey);
}

bool pointerPetting(const Platform::Defaults& defaults)
{
    return defaults.boolean(pointerPettingKey);
}

bool still(const Platform::Defaults& defaults)
{
    return defaults.boolean(stillKey);
}

double purrVolume(const Platform::Defaults& defaults)
{
    return std::clamp(defaults.number(purrVolumeKey), 0.0, 1.0);
}

PurrSound purrSound(const Platform::Defaults& defaults)
{
    const std::string raw = defaults.string(purrSoundKey).value_or(QString()).toStdString();
    // Covers both a missing text and an unknown one.
    return PurrSound::fromRaw(raw).value_or(PurrSound::allCases.front());
}

DogSound dogSound(const Platform::Defaults&)
{
    // The stored text is not consulted; the answer is the same whatever the key holds.
    return DogSound::pant;
}

double petHeight(const Platform::Defaults& defaults)
{
    const double stored = defaults.number(petHeightKey);
    // The test comes before the clamp, so 0 gives 100 rather than 60; 20 gives 60 and 500 gives
    // 160. A NaN fails the comparison and gives 100 too.
    return stored > 0 ? std::clamp(stored, 60.0, 160.0) : petHeightDefault;
}

double petOpacity(const Platform::Defaults& defaults)
{
    return std::clamp(defaults.number(petOpacityKey), 0.3, 1.0);
}

std::optional<QPointF> petPosition(const Platform::Defaults& defaults)
{
    const std::string text = defaults.string(petPositionKey).value_or(QString()).toStdString();
    std::vector<double> numbers;
    std::string_view rest = text;
    // Cuts off one piece per turn. Empty pieces and words are skipped, so "12.0,,abc,40.5" still
    // reads as (12, 40.5).
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (piece.empty())
            continue;
        double value = 0;
        switch (classify(piece, value)) {
        case Piece::finite:
            numbers.push_back(value);
            break;
        case Piece::nonFinite:
            // Skipping this piece as well would let "1,inf,2" pass as the point (1, 2).
            return std::nullopt;
        case Piece::notANumber:
            break;
        }
    }
    // Checked only at the end, so a third number refuses the text instead of being cut off.
    if (numbers.size() != 2)
        return std::nullopt;
    return QPointF(numbers[0], numbers[1]);
}

void setPetPosition(Platform::Defaults& defaults, std::optional<QPointF> position)
{
    // No position keeps the key with the empty text, which reads as home.
    if (!position || !std::isfinite(position->x()) || !std::isfinite(position->y())) {
        defaults.setString(petPositionKey, QString());
        return;
    }
    defaults.setString(petPositionKey, QString::fromStdString(decimalText(position->x()) + "," + decimalText(position->y())));
}

std::optional<Uuid> activePet(const Platform::Defaults& defaults)
{
    const std::optional<QString> text = defaults.string(activePetKey);
    return text ? Uuid::parse(*text) : std::nullopt;
}

void setActivePet(Platform::Defaults& defaults, std::optional<Uuid> id)
{
    // Clearing removes the key instead of storing an empty text; with no registered default,
    // activePet then finds nothing.
    if (id)
        defaults.setString(activePetKey, id->upper());
    else
        defaults.remove(activePetKey);
}

HandChoice hand(const Platform::Defaults& defaults)
{
    return HandChoice::fromRaw(defaults.string(handKey).value_or(QString()));
}

void setHand(Platform::Defaults& defaults, const HandChoice& choice)
{
    defaults.setString(handKey, choice.rawValue());
}

std::string pettingSound(const Platform::Defaults& defaults, Species species)
{
    // Both sounds are looked up whatever the species; the function at global scope picks between
    // them.
    return ::pettingSound(species, purrSound(defaults), dogSound(defaults));
}

Mood loadMood(const Platform::Defaults& defaults, Date now)
{
    if (const std::optional<QByteArray> data = defaults.data(moodKey)) {
        const nlohmann::json coded = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
        // Text that is not JSON and JSON that is no mood both end at the fresh mood below.
        if (std::optional<Mood> mood = coded.is_discarded() ? std::nullopt : Mood::fromJson(coded)) {
            // A spell still under way at quit ended when the mood was last brought up to date.
            mood->endPetting();
            mood->advance(now, false);
            return *mood;
        }
    }
    return Mood(0.6, now);
}

// When the check below refuses the new mood, the one stored earlier stays in place.
void save(Platform::Defaults& defaults, const Mood& mood)
{
    const nlohmann::json json = mood.toJson();
    // A mood that would not read back (a number that is not finite) is not stored.
    if (!Mood::fromJson(json))
        return;
    // Compact text without indentation. The replace handler substitutes invalid UTF-8 in strings,
    // where the default handler would throw.
    const std::string coded = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    defaults.setData(moodKey, QByteArray::fromStdString(coded));
}

}   // namespace Preferences

std::string pettingSound(Species species, PurrSound purr, DogSound dog)
{
    return species == Species::dog ? dog.resource() : purr.resource();
}
