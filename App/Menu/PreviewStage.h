#pragma once

// The menu preview's ground: a soft shadow under where the pet stands.

#include "App/Look/Theme.h"

#include <QWidget>

class PreviewStage : public QWidget {
    Q_OBJECT
public:
    PreviewStage(Theme& theme, QSize size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};
