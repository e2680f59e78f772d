#pragma once

// The menu picker's last tile: a dashed circle with a plus, or a spinner while a photo is imported.

#include "App/Look/Symbols.h"
#include "App/Look/Theme.h"

#include <QAbstractButton>
#include <QFont>

#include <optional>

class QVariantAnimation;
class RoundedFont;

class MenuAddTile : public QAbstractButton {
    Q_OBJECT
public:
    MenuAddTile(Theme& theme, const RoundedFont& font, QWidget* parent = nullptr);

    [[nodiscard]] bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    std::optional<Symbol> m_plus;
    QFont m_font;
    bool m_busy = false;
    QVariantAnimation* m_spin;
};
