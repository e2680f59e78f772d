#pragma once

// A pet preview's ground: a soft shadow under where the pet stands, the menu's unless told.

#include "App/Look/Theme.h"

#include <QSizeF>
#include <QWidget>

class PreviewStage : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF groundSize{52, 8};

    // The ground lies lift points above the bottom edge.
    PreviewStage(Theme& theme, QSize size, QSizeF ground = groundSize, double lift = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QSizeF m_ground;
    double m_lift;
};
