#pragma once

// The mood line's hearts in the menu: five in a row, the first ones filled.

#include "App/Look/Symbols.h"
#include "App/Look/Theme.h"

#include <QWidget>

#include <optional>

class MoodHearts : public QWidget {
    Q_OBJECT
public:
    static constexpr double heartSize = 10;
    static constexpr int heartSpacing = 2;

    explicit MoodHearts(Theme& theme, QWidget* parent = nullptr);

    void setFilled(int filled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    std::optional<Symbol> m_full;
    std::optional<Symbol> m_empty;
    double m_step = 0;
    int m_filled = 0;
};
