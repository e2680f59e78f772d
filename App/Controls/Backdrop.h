#pragma once

// The round backdrop a pet sits in front of: a disc shading from the wash at the bottom to the
// surface at the top, with a warm shadow below it.

#include "App/Look/Theme.h"

#include <QWidget>

class Backdrop : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 128;

    explicit Backdrop(Theme& theme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};
