#pragma once

// A pet picture fitted into a wash-filled circle and clipped to it: the picture of a leaderboard
// row. Decorative: hidden from accessibility.

#include "App/Look/Theme.h"

#include <QImage>
#include <QWidget>

class PetAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr int inset = 2;

    PetAvatar(Theme& theme, QImage image, int size, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QImage m_image;
    int m_size;
};
