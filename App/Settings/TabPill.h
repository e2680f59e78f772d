#pragma once

// One pill of the settings window's tab row: the tab's symbol and title, in the accent while it
// is the selected tab, and on the Friends pill the count of waiting requests. The pill paints no
// background of its own: the row slides one highlight behind whichever pill is selected. It is
// checked while selected, which screen readers announce.

#include "App/Settings/SettingsTab.h"

#include <QAbstractButton>
#include <QFont>

#include <optional>

class CountBadge;
class RoundedFont;
class Theme;

class TabPill : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double fontSize = 13;
    static constexpr int verticalPadding = 7;
    static constexpr int iconSpacing = 6;    // between the symbol and the title
    static constexpr int badgeSpacing = 5;   // between the title and the badge

    TabPill(Theme& theme, const RoundedFont& font, SettingsTab tab, QWidget* parent = nullptr);

    [[nodiscard]] SettingsTab tab() const { return m_tab; }
    // None hides the badge.
    void setBadge(std::optional<int> count);
    [[nodiscard]] CountBadge* badge() const { return m_badge; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] double labelWidth() const;   // symbol, title and the badge when shown
    void placeBadge();

    Theme& m_theme;
    SettingsTab m_tab;
    QFont m_font;
    QString m_title;
    CountBadge* m_badge;
};
