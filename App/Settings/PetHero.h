#pragma once

// The settings window's hero card: the live pet on its ground, its name, five hearts of its
// happiness with the mood, and the level of the pet on screen once one is known. It follows the
// pet model, its library, the pet sync and the active-pet preference.

#include "App/Drawing/PetView.h"
#include "Kit/Cloud/Level.h"

#include <QSize>
#include <QWidget>

#include <optional>

class LevelBar;
class MoodHearts;
class PetStore;
class PetSync;
class PreviewStage;
class RoundedFont;
class Theme;
class ThemedLabel;

class PetHero : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize pictureSize{150, 128};
    static constexpr QSizeF groundSize{96, 12};
    static constexpr double groundLift = 2;
    static constexpr double petHeight = 104;
    static constexpr int spacing = 18;
    static constexpr int textSpacing = 8;
    static constexpr int heartSpacing = 3;
    static constexpr double heartSize = 13;
    static constexpr int moodGap = 6;           // before the mood text, beyond the row's spacing
    static constexpr int trailingPadding = 16;
    static constexpr double cornerRadius = 24;
    static constexpr double leastNameScale = 0.7;
    static constexpr double shadowOpacity = 0.12, shadowRadius = 10, shadowDrop = 4;

    // What the hero follows and draws with; every one outlives it.
    struct Services {
        Theme& theme;
        const RoundedFont& font;
        PetView::Services pet;   // the model, the defaults and what the pet is drawn with
        PetSync& sync;
    };

    // Happiness from 0 to 1 as filled hearts out of five, halves away from zero.
    [[nodiscard]] static int filledHearts(double happiness);
    // The level of the pet on screen: the active-pet preference's pet while the library shows it,
    // else the account's default server pet; none when the server has no such pet.
    [[nodiscard]] static std::optional<Level> level(const PetStore& store, const PetSync& sync, const Platform::Defaults& defaults);

    explicit PetHero(Services services, QWidget* parent = nullptr);
    ~PetHero() override;

    // Reads the followed objects and shows them.
    void refresh();

    // For tests.
    [[nodiscard]] QWidget* picture() const;
    [[nodiscard]] PetView* petView() const { return m_pet; }
    [[nodiscard]] ThemedLabel* nameLabel() const { return m_name; }
    [[nodiscard]] MoodHearts* hearts() const { return m_hearts; }
    [[nodiscard]] QWidget* moodRow() const { return m_moodRow; }
    [[nodiscard]] ThemedLabel* moodLabel() const { return m_mood; }
    // Shown only while a level is known.
    [[nodiscard]] LevelBar* levelBar() const { return m_level; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Services m_services;
    PreviewStage* m_stage = nullptr;
    PetView* m_pet = nullptr;
    ThemedLabel* m_name = nullptr;
    QWidget* m_moodRow = nullptr;
    MoodHearts* m_hearts = nullptr;
    ThemedLabel* m_mood = nullptr;
    LevelBar* m_level = nullptr;
};
