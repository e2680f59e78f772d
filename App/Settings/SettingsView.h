#pragma once

// The whole content of the settings window: the hero card, the row of tab pills and, in a scroll
// area without scroll bars, the selected tab's room. A room is made afresh, through the room
// maker the view is given, whenever the tab changes and whenever the window is shown, so nothing
// a room held for itself (open dialogs, typed text, short-lived flags) outlives it; each new room
// fades in. The selected tab lives only in the "settingsTab" preference, which the view writes on
// every selection and follows when it changes.

#include "App/Drawing/PetView.h"
#include "App/Settings/SettingsTab.h"

#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <chrono>
#include <functional>

class Friends;
class PetHero;
class PetSync;
class QScrollArea;
class QVariantAnimation;
class RoundedFont;
class TabPills;
class Theme;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    using Tab = SettingsTab;
    // A new room for a tab; the view takes it over.
    using RoomMaker = std::function<QWidget*(Tab)>;

    static constexpr QSize size{500, 690};
    static constexpr int spacing = 16;
    static constexpr QMargins margins{22, 34, 22, 0};
    static constexpr QMargins roomMargins{2, 0, 2, 20};
    static constexpr std::chrono::milliseconds fadeIn{220};

    // What the view follows and draws with; every one outlives the view.
    struct Services {
        Theme& theme;
        const RoundedFont& font;
        PetView::Services pet;   // the model, the defaults and what the hero's pet is drawn with
        PetSync& sync;
        Friends& friends;
        RoomMaker rooms;
        std::chrono::milliseconds fade = fadeIn;
    };

    explicit SettingsView(Services services, QWidget* parent = nullptr);
    ~SettingsView() override;

    [[nodiscard]] Tab tab() const { return m_tab; }
    // What a pill or its shortcut does: stores the tab and shows its room when it is not shown.
    void select(Tab tab);

    // For tests.
    [[nodiscard]] PetHero* hero() const { return m_hero; }
    [[nodiscard]] TabPills* pills() const { return m_pills; }
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }
    // The room shown now; none while the maker made none.
    [[nodiscard]] QWidget* room() const { return m_room; }
    [[nodiscard]] bool isFading() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Shows the stored tab: its pill, and its room unless that tab's room is up.
    void follow();
    void buildRoom();

    Services m_services;
    Tab m_tab;
    bool m_roomSeen = false;   // the room has been on screen; the next showing builds a new one
    PetHero* m_hero = nullptr;
    TabPills* m_pills = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_holder = nullptr;
    QPointer<QWidget> m_room;
    QWidget* m_veil = nullptr;   // paper over the new room, thinning as it fades in
    QVariantAnimation* m_fade = nullptr;
};
