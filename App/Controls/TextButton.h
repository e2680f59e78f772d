#pragma once

// A borderless button that is only its text, in one font and theme colour; dimmed while pressed.

#include "App/Look/Theme.h"

#include <QAbstractButton>
#include <QFont>
#include <QString>

class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    TextButton(Theme& theme, const QString& title, QFont font, ThemeColour colour, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    ThemeColour m_colour;
};
