#pragma once

// The sign-in window's decoration: the built-in cat sitting on its round cushion. Always 128
// points high, also when the cat cannot be drawn (then only the cushion shows).

#include "App/Look/Theme.h"

#include <QImage>
#include <QWidget>

#include <optional>

class Cushion : public QWidget {
    Q_OBJECT
public:
    static constexpr int cushionHeight = 128;
    static constexpr int pictureSize = 240;    // pixels the cat is drawn at, once
    static constexpr double petHeight = 84;
    static constexpr double petLift = 22;
    static constexpr QSizeF shadowSize{70, 9};
    static constexpr double shadowLift = 18;

    // The picture is given for tests; the cat is drawn only when none is.
    explicit Cushion(Theme& theme, QWidget* parent = nullptr);
    Cushion(Theme& theme, std::optional<QImage> picture, QWidget* parent = nullptr);

    // The built-in cat, drawn on first use and shared by every cushion for the process's life.
    [[nodiscard]] static const std::optional<QImage>& dedur();

    // Where the picture is drawn inside the cushion; empty without a picture.
    [[nodiscard]] QRectF pictureRect() const;
    [[nodiscard]] const std::optional<QImage>& picture() const { return m_picture; }

private:
    Theme& m_theme;
    std::optional<QImage> m_picture;
};
