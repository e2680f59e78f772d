#pragma once

// The menu's away notice: a honey-tinted card saying that XP is cut and how to undo it. It fades
// in and out while its window is on screen, and changes at once while it is not.

#include "App/Look/Theme.h"

#include <QString>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class RoundedFont;
class ThemedLabel;

class AFKNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 200;

    AFKNotice(Theme& theme, const RoundedFont& font, QWidget* parent = nullptr);

    [[nodiscard]] const ThemedLabel& hint() const { return *m_hint; }
    // Shows the notice with hint, or hides it without one.
    void present(const std::optional<QString>& hint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    ThemedLabel* m_hint;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fade;
    bool m_wanted = false;
};
