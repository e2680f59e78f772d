#pragma once

// One drawing of the symbol library as a widget: the symbol at a point size, weight and theme
// colour, centred in a fixed frame, optionally on a circle that fills the frame.

#include "App/Look/Symbols.h"
#include "App/Look/Theme.h"

#include <QWidget>

#include <optional>

class SymbolIcon : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double size = 13;   // points
        QFont::Weight weight = QFont::Normal;
        ThemeColour colour = Theme::ink;
        std::optional<ThemeColour> circle = std::nullopt;
        double angle = 0;   // degrees clockwise about the frame's centre
    };

    SymbolIcon(Theme& theme, const QString& name, Look look, QSize frame, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    std::optional<Symbol> m_symbol;
    Look m_look;
};
