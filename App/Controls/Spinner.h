#pragma once

// The small indeterminate spinner: a three-quarter arc turning once every turnMs. As a widget it
// centres itself in at least the height it is given and turns only while shown; paintArc draws
// the same arc inside another view.

#include "App/Look/Theme.h"

#include <QPointF>
#include <QWidget>

class QPainter;
class QVariantAnimation;

class Spinner : public QWidget {
    Q_OBJECT
public:
    static constexpr double side = 16;
    static constexpr int turnMs = 900;

    // Draws the arc turned by angle degrees, in the painter's pen colour set here.
    static void paintArc(QPainter& painter, QPointF centre, double angle, const QColor& colour);

    Spinner(Theme& theme, int leastHeight, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Theme& m_theme;
    int m_leastHeight;
    QVariantAnimation* m_turn;
};
