#pragma once

// The Petting tab: how the pet is petted (covering the light sensor, with its live meter, and
// stroking with the pointer), which hand strokes it (none, the emoji hand or a captured hand,
// with capture, import, drops, rename and delete), and its purr or happy sounds with their
// volume. It owns no model: it writes the petting preferences straight into the defaults store
// and calls the pet model; what it shows follows the model, its sensor and hand library, and the
// defaults. Its own state (a drag over the grid, the hand under rename) starts afresh with each
// build of the tab.

#include "Kit/Sensor/LightSensor.h"   // first: moc cannot read <compare>, which Hand.h includes, before other headers
#include "Kit/Hand/Hand.h"
#include "Kit/HandChoice.h"
#include "App/Settings/TileRename.h"
#include "Kit/Pet/Species.h"

#include <QLatin1StringView>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class AdoptTile;
class Clock;
class PetModel;
class PetTile;
class QComboBox;
class RoomRow;
class RoomSlider;
class RoundedFont;
class ShadeMeter;
class Theme;
class ThemedLabel;
class TileGrid;
class ToggleSwitch;
namespace Platform {
class Defaults;
}

class PettingRoom : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 14;
    static constexpr int detailIndent = 42;   // the sensor line and the sound row sit under a row's title
    static constexpr int detailSpacing = 12;
    static constexpr int pickerSpacing = 10;
    static constexpr int leastColumnWidth = 92;
    static constexpr int gridSpacing = 10;
    static constexpr int soundSpacing = 10;
    static constexpr int leastSoundGap = 8;
    static constexpr int sliderWidth = 130;
    static constexpr double previewSeconds = 1.2;

    static constexpr const char* lidTooltip =
        "The light sensor is in the lid, so it can't feel a hand while the lid is shut. Stroke with the pointer still works.";

    // What the room follows and draws with; every one outlives the room.
    struct Services {
        Theme& theme;
        const RoundedFont& font;
        PetModel& model;
        Platform::Defaults& defaults;
        const Clock& clock;   // when a preview of the sound ends
    };

    // The "Light sensor" line for a sensor state: the meter, or a text with its tooltip.
    struct SensorDetail {
        bool meter = false;
        QString text;
        QString tooltip;   // plain text
        friend bool operator==(const SensorDetail&, const SensorDetail&) = default;
    };
    [[nodiscard]] static SensorDetail sensorDetail(const LightSensor::Status& status);

    // The sounds of a species, as the picker offers them: the label and the stored identifier.
    struct Sound {
        QString label;
        QString id;
        friend bool operator==(const Sound&, const Sound&) = default;
    };
    [[nodiscard]] static std::vector<Sound> sounds(Species species);
    // "dogSound" for a dog, "purrSound" for a cat or an unknown animal.
    [[nodiscard]] static QLatin1StringView soundKey(Species species);
    // "Happy sounds" for a dog, "Purr" otherwise.
    [[nodiscard]] static QString soundTitle(Species species);
    // A tooltip that Qt shows as the very text, whatever markup it seems to hold.
    [[nodiscard]] static QString plainTooltip(const QString& text);

    explicit PettingRoom(Services services, QWidget* parent = nullptr);
    ~PettingRoom() override;

    // The choice shown as selected: the stored one, with a captured hand that is gone read as none.
    [[nodiscard]] HandChoice selectedHand() const;
    // Stores the choice and has the model show it at once.
    void choose(const HandChoice& choice);
    // Keeps the petting sound playing a little past now, whatever the pet is doing.
    void preview();
    // A drop of files on the grid: the first is imported, the rest ignored; false for none.
    bool drop(const std::vector<std::filesystem::path>& files);
    // A captured hand's tile menu and its rename dialog.
    [[nodiscard]] TileRename<Hand>& tileRename() { return m_tileRename; }

    // Reads the followed objects and shows them.
    void refresh();

    // For tests: the parts the followed objects set.
    [[nodiscard]] ToggleSwitch* sensorSwitch() const { return m_sensorSwitch; }
    [[nodiscard]] ToggleSwitch* pointerSwitch() const { return m_pointerSwitch; }
    [[nodiscard]] QWidget* sensorLine() const { return m_sensorLine; }
    [[nodiscard]] ShadeMeter* meter() const { return m_meter; }
    [[nodiscard]] ThemedLabel* sensorText() const { return m_sensorText; }
    [[nodiscard]] TileGrid* grid() const { return m_grid; }
    [[nodiscard]] const std::vector<PetTile*>& handTiles() const { return m_handTiles; }
    [[nodiscard]] AdoptTile* cameraTile() const { return m_camera; }
    [[nodiscard]] AdoptTile* photoTile() const { return m_photo; }
    [[nodiscard]] RoomRow* soundRow() const { return m_soundRow; }
    [[nodiscard]] ToggleSwitch* purrSwitch() const { return m_purrSwitch; }
    [[nodiscard]] QWidget* soundControls() const { return m_soundControls; }
    [[nodiscard]] QComboBox* soundPicker() const { return m_picker; }
    [[nodiscard]] RoomSlider* volumeSlider() const { return m_volume; }
    [[nodiscard]] bool dropTargeted() const { return m_dropTargeted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildWaysCard();
    QWidget* buildWhileCard();
    QWidget* buildSoundControls();
    void showTiles();
    void showAdoptTiles();
    void showSounds();
    void chooseSound(int index);

    void renamed(const Hand& hand, const QString& newName);

    Services m_services;
    TileRename<Hand> m_tileRename;
    bool m_dropTargeted = false;

    ToggleSwitch* m_sensorSwitch = nullptr;
    ToggleSwitch* m_pointerSwitch = nullptr;
    QWidget* m_sensorLine = nullptr;
    ShadeMeter* m_meter = nullptr;
    ThemedLabel* m_sensorText = nullptr;
    TileGrid* m_grid = nullptr;
    std::vector<PetTile*> m_handTiles;         // None, Emoji, then the library's hands
    std::vector<Uuid> m_shownHands;
    std::optional<Species> m_shownSounds;      // the species whose sounds the picker holds
    AdoptTile* m_camera = nullptr;
    AdoptTile* m_photo = nullptr;
    RoomRow* m_soundRow = nullptr;
    ToggleSwitch* m_purrSwitch = nullptr;
    QWidget* m_soundControls = nullptr;
    QComboBox* m_picker = nullptr;
    RoomSlider* m_volume = nullptr;
};
