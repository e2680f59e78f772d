#pragma once

// The mood line's hearts: five in a row, the first ones filled; the menu's size unless told.

#include "App/Look/Symbols.h"
#include "App/Look/Theme.h"

#include <QWidget>

#include <optional>

class MoodHearts : public QWidget {
    Q_OBJECT
public:
    static constexpr double heartSize = 10;
    static constexpr int heartSpacing = 2;

    explicit MoodHearts(Theme& theme, double size = heartSize, int spacing = heartSpacing, QWidget* parent = nullptr);

    [[nodiscard]] int filled() const { return m_filled; }

    void setFilled(int filled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    std::optional<Symbol> m_full;
    std::optional<Symbol> m_empty;
    double m_size;
    double m_step = 0;
    int m_filled = 0;
};
