#pragma once

// The Pet tab: the grid of pets (the built-in pet, each library pet, the add tile) that takes
// dropped photos, the last import's error, and the "On screen" card, whose rows write the pet's
// preferences straight into the defaults store. It owns no model: it follows the pet model, its
// library, the pet sync and the defaults, and calls their operations. Its own state (a drag over
// the grid, the pet under rename) starts afresh with each build of the tab.

#include "App/Settings/PetTile.h"
#include "App/Settings/TileRename.h"
#include "Kit/Cloud/Level.h"
#include "Kit/Pet/Pet.h"
#include "Kit/Uuid.h"

#include <QLatin1StringView>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class AdoptTile;
class DefaultPetImage;
class ErrorLine;
class PetModel;
class PetSync;
class RoomRow;
class RoomSlider;
class RoundedFont;
class SoftButton;
class Theme;
class ThemedLabel;
class TileGrid;
class ToggleSwitch;
namespace Platform {
class Defaults;
}

class PetRoom : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 14;
    static constexpr int leastColumnWidth = 132;
    static constexpr int gridSpacing = 12;
    static constexpr int sliderWidth = 130;
    static constexpr int sliderSpacing = 8;
    static constexpr double leastHeight = 60, greatestHeight = 160;     // points
    static constexpr double leastOpacity = 0.3, greatestOpacity = 1;

    // What the room follows and draws with; every one outlives the room.
    struct Services {
        Theme& theme;
        const RoundedFont& font;
        PetModel& model;
        PetSync& sync;
        Platform::Defaults& defaults;
        DefaultPetImage& defaultPetImage;
    };

    // What the sliders store: the height in whole tens, the opacity in twentieths, halves away
    // from zero.
    [[nodiscard]] static double quantisedHeight(double points);
    [[nodiscard]] static double quantisedOpacity(double opacity);
    // "100 points tall" and "85%" for a stored value; a value that is not a number, not finite,
    // or whose caption would lie outside the whole numbers is captioned from the registered default.
    [[nodiscard]] static QString sizeCaption(std::optional<double> stored);
    [[nodiscard]] static QString opacityCaption(std::optional<double> stored);
    // A number stored under a key; none for a missing key or a value of another kind.
    [[nodiscard]] static std::optional<double> storedNumber(const Platform::Defaults& defaults, QLatin1StringView key);
    // A text shown as typed in a menu item, where "&" would otherwise mark a shortcut letter.
    [[nodiscard]] static QString plainMenuText(const QString& text);

    explicit PetRoom(Services services, QWidget* parent = nullptr);
    ~PetRoom() override;

    // The library pet on screen: the one the "activePet" preference names while the library shows
    // it; none (the built-in pet) otherwise.
    [[nodiscard]] std::optional<Uuid> activeIdentifier() const;
    // The level a tile shows: the live level for the pet on screen, the last server level for the
    // others, none for a pet the server does not know. None stands for the built-in pet.
    [[nodiscard]] std::optional<Level> level(std::optional<Uuid> of) const;

    // Reads the followed objects and shows them.
    void refresh();

    // A library pet's tile menu and its rename dialog.
    [[nodiscard]] TileRename<Pet>& tileRename() { return m_tileRename; }
    // A drop of files on the grid: the first is imported, the rest ignored; false for none.
    bool drop(const std::vector<std::filesystem::path>& files);

    // For tests: the parts the followed objects set.
    [[nodiscard]] TileGrid* grid() const { return m_grid; }
    [[nodiscard]] std::vector<PetTile*> petTiles() const;
    [[nodiscard]] AdoptTile* adoptTile() const { return m_adopt; }
    [[nodiscard]] ErrorLine* errorLine() const { return m_error; }
    [[nodiscard]] ThemedLabel* errorText() const { return m_errorText; }
    [[nodiscard]] QWidget* onScreenCard() const { return m_card; }
    [[nodiscard]] RoomRow* showRow() const { return m_showRow; }
    [[nodiscard]] RoomRow* sizeRow() const { return m_sizeRow; }
    [[nodiscard]] RoomRow* opacityRow() const { return m_opacityRow; }
    [[nodiscard]] RoomRow* loginRow() const { return m_loginRow; }
    [[nodiscard]] ToggleSwitch* showSwitch() const { return m_show; }
    [[nodiscard]] ToggleSwitch* idleSwitch() const { return m_idle; }
    [[nodiscard]] ToggleSwitch* loginSwitch() const { return m_login; }
    [[nodiscard]] RoomSlider* sizeSlider() const { return m_size; }
    [[nodiscard]] RoomSlider* opacitySlider() const { return m_opacity; }
    [[nodiscard]] SoftButton* recenterButton() const { return m_recenter; }
    [[nodiscard]] bool dropTargeted() const { return m_dropTargeted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Tile {
        std::optional<Uuid> pet;   // none for the built-in pet
        PetTile::Content content;
    };

    [[nodiscard]] std::vector<Tile> tiles() const;
    void showTiles();
    void showAdoptTile();
    QWidget* buildCard();
    QWidget* sliderStack(RoomSlider* slider, const QString& lowSymbol, double lowSize, const QString& highSymbol, double highSize);
    QWidget* divider();

    void renamed(const Pet& pet, const QString& newName);

    Services m_services;
    TileRename<Pet> m_tileRename;
    bool m_dropTargeted = false;
    bool m_picturesStale = true;

    TileGrid* m_grid = nullptr;
    std::vector<PetTile*> m_petTiles;   // children of the grid, the built-in pet first
    std::vector<std::optional<Uuid>> m_shownPets;
    AdoptTile* m_adopt = nullptr;
    ErrorLine* m_error = nullptr;
    ThemedLabel* m_errorText = nullptr;
    QWidget* m_card = nullptr;
    RoomRow* m_showRow = nullptr;
    RoomRow* m_sizeRow = nullptr;
    RoomRow* m_opacityRow = nullptr;
    RoomRow* m_loginRow = nullptr;
    ToggleSwitch* m_show = nullptr;
    ToggleSwitch* m_idle = nullptr;
    ToggleSwitch* m_login = nullptr;
    RoomSlider* m_size = nullptr;
    RoomSlider* m_opacity = nullptr;
    SoftButton* m_recenter = nullptr;
};
