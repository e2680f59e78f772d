#pragma once

// The one-point line drawn in the line colour between the rows of a card.

#include "App/Look/Theme.h"

#include <QWidget>

class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Theme& theme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};
