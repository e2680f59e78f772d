#pragma once

// The settings window's row of four tab pills on a soft capsule, with the one highlight that
// slides from the pill selected before to the one selected now, and the Friends pill's count of
// waiting friend requests. Ctrl and a pill's digit press that pill. The row owns no selection: a
// pressed pill asks `select`, and the window shows its choice back through setSelection().

#include "App/Settings/SettingsTab.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class Friends;
class QPropertyAnimation;
class RoundedFont;
class TabPill;
class Theme;

class TabPills : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 4;
    static constexpr int padding = 4;
    static constexpr double washOpacity = 0.7;
    static constexpr int slideMs = 300;
    static constexpr double highlightShadowOpacity = 0.12, highlightShadowRadius = 4, highlightShadowDrop = 2;

    // The badge's count for a number of waiting requests: none without any.
    [[nodiscard]] static std::optional<int> badgeCount(std::size_t incoming);

    TabPills(Theme& theme, const RoundedFont& font, Friends& friends, std::function<void(SettingsTab)> select, QWidget* parent = nullptr);

    [[nodiscard]] SettingsTab selection() const { return m_selection; }
    // Checks the tab's pill; the highlight slides there unless told to jump.
    enum class Motion { slide, jump };
    void setSelection(SettingsTab tab, Motion motion = Motion::slide);

    [[nodiscard]] TabPill* pill(SettingsTab tab) const { return m_pills[static_cast<std::size_t>(tab)]; }
    [[nodiscard]] QWidget* highlight() const { return m_highlight; }
    // Where a pill lies in the row, and so where the highlight comes to rest behind it.
    [[nodiscard]] QRect pillRect(SettingsTab tab) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showBadge();

    Theme& m_theme;
    Friends& m_friends;
    std::function<void(SettingsTab)> m_select;
    SettingsTab m_selection = SettingsTab::pet;
    QWidget* m_highlight;
    QPropertyAnimation* m_slide;
    std::array<TabPill*, SettingsTabs::all.size()> m_pills{};
};
