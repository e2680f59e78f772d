#pragma once

// The user's settings: every key the application keeps in its defaults, the defaults registered
// at start, and typed getters that clamp what they read, so that a hand-edited or outdated value
// can never size, fade or place the pet out of range. Views that bind a key directly use the key
// constants, so each key's text, kind and default are shared.

#include "Kit/Date.h"
#include "Kit/DogSound.h"
#include "Kit/HandChoice.h"
#include "Kit/Pet/Mood.h"
#include "Kit/Pet/Species.h"
#include "Kit/PurrSound.h"
#include "Kit/Uuid.h"
#include "Platform/Defaults/Defaults.h"

#include <QLatin1StringView>
#include <QPointF>

#include <optional>
#include <string>

namespace Preferences {

inline constexpr QLatin1StringView showPetKey{"showPet"};
inline constexpr QLatin1StringView sensorEnabledKey{"sensorEnabled"};
inline constexpr QLatin1StringView purrKey{"purr"};
inline constexpr QLatin1StringView purrVolumeKey{"purrVolume"};
inline constexpr QLatin1StringView purrSoundKey{"purrSound"};
inline constexpr QLatin1StringView dogSoundKey{"dogSound"};
inline constexpr QLatin1StringView pointerPettingKey{"pointerPetting"};
inline constexpr QLatin1StringView stillKey{"still"};
inline constexpr QLatin1StringView activePetKey{"activePet"};
inline constexpr QLatin1StringView handKey{"hand"};
inline constexpr QLatin1StringView moodKey{"mood"};
inline constexpr QLatin1StringView petHeightKey{"petHeight"};
inline constexpr QLatin1StringView petOpacityKey{"petOpacity"};
inline constexpr QLatin1StringView petPositionKey{"petPosition"};
inline constexpr QLatin1StringView pettingGuideShownKey{"pettingGuideShown"};

// The registered defaults of the pet's size (points) and opacity.
inline constexpr double petHeightDefault = 100;
inline constexpr double petOpacityDefault = 1;

// The twelve registered defaults; "activePet", "mood" and "pettingGuideShown" have none.
void registerDefaults(Platform::Defaults& defaults);

[[nodiscard]] bool showPet(const Platform::Defaults& defaults);
[[nodiscard]] bool sensorEnabled(const Platform::Defaults& defaults);
[[nodiscard]] bool purr(const Platform::Defaults& defaults);
[[nodiscard]] bool pointerPetting(const Platform::Defaults& defaults);
[[nodiscard]] bool still(const Platform::Defaults& defaults);
// 0 to 1.
[[nodiscard]] double purrVolume(const Platform::Defaults& defaults);
// Unknown text reads as the first sound.
[[nodiscard]] PurrSound purrSound(const Platform::Defaults& defaults);
[[nodiscard]] DogSound dogSound(const Platform::Defaults& defaults);
// Points, 60 to 160; nothing positive stored reads as 100.
[[nodiscard]] double petHeight(const Platform::Defaults& defaults);
// 0.3 to 1.
[[nodiscard]] double petOpacity(const Platform::Defaults& defaults);

// Where the user dragged the pet's feet (screen points, y upwards); nothing means home. Kept as
// the text "x,y"; a text that is not exactly two finite numbers reads as home.
[[nodiscard]] std::optional<QPointF> petPosition(const Platform::Defaults& defaults);
void setPetPosition(Platform::Defaults& defaults, std::optional<QPointF> position);
// The chosen library pet; nothing means the built-in pet.
[[nodiscard]] std::optional<Uuid> activePet(const Platform::Defaults& defaults);
void setActivePet(Platform::Defaults& defaults, std::optional<Uuid> id);
[[nodiscard]] HandChoice hand(const Platform::Defaults& defaults);
void setHand(Platform::Defaults& defaults, const HandChoice& choice);

// The sound resource for a pet of that species, from the chosen purr and dog sounds.
[[nodiscard]] std::string pettingSound(const Platform::Defaults& defaults, Species species);

// The saved mood with any spell ended and the time since it was saved drained; a fresh mood at
// 0.6 when nothing usable is stored.
[[nodiscard]] Mood loadMood(const Platform::Defaults& defaults, Date now);
void save(Platform::Defaults& defaults, const Mood& mood);

}   // namespace Preferences

// A dog pants; a cat or a pet of unknown kind purrs.
[[nodiscard]] std::string pettingSound(Species species, PurrSound purr, DogSound dog);
