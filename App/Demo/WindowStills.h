#pragma once

// Pictures of the application's windows in the light and the dark appearance, drawn in a
// throw-away world against the demo's signed-in account: the four settings tabs, the whole
// Friends tab, the menu-bar panel and five states of the petting guide.

#include "App/Demo/DemoWorld.h"
#include "App/Demo/Offscreen.h"
#include "Kit/Sensor/LightSensor.h"

#include <QString>

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

namespace Platform {
class Vision;
}

namespace DemoRenderer {

struct GuideRow {
    std::string_view name;
    LightSensor::Status status;
    double lux = 0;
    bool petted = false;
    bool pointerPetting = false;
};

inline constexpr double guideRoom = 85;
inline constexpr double guidePetHeight = 84;
// The XP reporter is ticked through this many tenths of a second of petting, past its five-minute
// report, so that the panel shows the time it counted.
inline constexpr int xpTicks = 3010;

[[nodiscard]] std::array<GuideRow, 5> guideRows();

// Writes the 22 pictures into folder, then removes the world. The dog and the own pet join the
// temporary library; each picture lets the event loop run for `settle` per appearance.
void renderSettings(const std::optional<PetSprite>& dog, const std::optional<OwnPet>& mine, const QString& folder,
                    const Platform::Vision& vision, std::chrono::milliseconds settle = settleTime);

}   // namespace DemoRenderer
