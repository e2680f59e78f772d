#pragma once

// The content of the tray's menu panel. Signed in: the pet's preview, name, hearts, mood and
// level, the away notice, the pet picker with its add tile, the two switches, the wandered-off
// row, the sensor warning and the footer. In every other account state: the sign-in prompt. It
// owns no model: it follows the objects it is given and calls their operations, and it hides the
// window that hosts it before it opens another window.

#include "App/Drawing/PetView.h"
#include "App/Menu/MenuContent.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AFKNotice;
class Account;
class LevelBar;
class MenuAddTile;
class MenuAvatar;
class MoodHearts;
class PetSync;
class QHBoxLayout;
class QWidget;
class RoundedFont;
class SoftButton;
class Theme;
class ThemedLabel;
class ToggleSwitch;
class Updates;
class XPReporter;

class MenuView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 300;
    static constexpr int portraitPixels = 160;   // the built-in pet's picture, for the picker and the prompt
    static constexpr int previewWidth = 86;
    static constexpr int previewHeight = 74;
    static constexpr double previewPetHeight = 58;
    static constexpr int bubbleSide = 26;
    static constexpr int promptPortraitHeight = 64;

    // What the view follows and draws with; every one outlives the view.
    struct Services {
        Theme& theme;
        const RoundedFont& font;
        PetView::Services pet;   // the model, the defaults and what the preview draws with
        Account& account;
        PetSync& sync;
        XPReporter& xp;
        Updates& updates;
    };
    // The windows and the way out the panel leads to; each runs after the panel has closed.
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> signIn;
        std::function<void()> checkForUpdates;
        std::function<void()> quit;
    };

    MenuView(Services services, Actions actions, QWidget* parent = nullptr);
    ~MenuView() override;

    // The facts of the followed objects and preferences now.
    [[nodiscard]] MenuFacts facts() const;
    [[nodiscard]] const MenuContent& content() const { return m_content; }
    // Lays the panel out for content; refresh() does so from the followed objects.
    void present(const MenuContent& content);
    void refresh();

    // Hides the window that hosts the view, when it is on screen.
    void closePanel();

    // For tests: the parts whose state the content sets.
    [[nodiscard]] QWidget* signedInPanel() const { return m_signedIn; }
    [[nodiscard]] QWidget* signInPrompt() const { return m_signedOut; }
    [[nodiscard]] QWidget* moodRow() const { return m_moodRow; }
    [[nodiscard]] QWidget* afkNotice() const;
    [[nodiscard]] QWidget* addTile() const;
    [[nodiscard]] std::vector<QWidget*> avatars() const;
    [[nodiscard]] QWidget* wanderedOffRow() const { return m_wandered; }
    [[nodiscard]] QWidget* sensorWarning() const { return m_warning; }
    [[nodiscard]] QWidget* updateButton() const { return m_updateButton; }
    [[nodiscard]] ToggleSwitch* showPetSwitch() const { return m_showPet; }
    [[nodiscard]] ToggleSwitch* purrSwitch() const { return m_purr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] const std::optional<QImage>& portrait();
    QWidget* buildSignedIn();
    QWidget* buildSignedOut();
    QWidget* buildHeader();
    QWidget* buildFooter();
    QWidget* switchRow(const QString& symbol, ToggleSwitch*& toggle, ThemedLabel*& title, QLatin1StringView key);
    void rebuildPicker(const MenuContent& content);

    Services m_services;
    Actions m_actions;
    MenuContent m_content;
    std::optional<std::optional<QImage>> m_portrait;   // drawn on first use, then kept

    QWidget* m_signedIn = nullptr;
    QWidget* m_signedOut = nullptr;
    ThemedLabel* m_name = nullptr;
    QWidget* m_moodRow = nullptr;
    MoodHearts* m_hearts = nullptr;
    ThemedLabel* m_mood = nullptr;
    QWidget* m_levelHolder = nullptr;
    LevelBar* m_level = nullptr;
    AFKNotice* m_afk = nullptr;
    QHBoxLayout* m_pickerRow = nullptr;
    std::vector<std::unique_ptr<MenuAvatar>> m_avatars;   // children of the picker, ended as it is rebuilt
    MenuAddTile* m_add = nullptr;
    ToggleSwitch* m_showPet = nullptr;
    ThemedLabel* m_showTitle = nullptr;
    ToggleSwitch* m_purr = nullptr;
    ThemedLabel* m_soundTitle = nullptr;
    QWidget* m_wandered = nullptr;
    QWidget* m_warning = nullptr;
    ThemedLabel* m_warningText = nullptr;
    QWidget* m_updateButton = nullptr;
    bool m_picturesStale = true;

};
