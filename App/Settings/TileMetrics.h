#pragma once

// The measures of the library tiles, in points, for the Pet tab's regular tiles and the Petting
// tab's compact ones, and the rounded shapes they are drawn and clicked in.

#include <QPainterPath>
#include <QPoint>
#include <QRectF>

enum class TileVariant { regular, compact };

struct TileMetrics {
    int spacing;             // of the tile's vertical stack
    int padding;             // around the tile's content
    double cardRadius;       // of the tile's card and border
    int zoneHeight;          // of the picture zone
    double backdropRadius;   // of the picture's wash backdrop
    int pictureInset;        // of a picture inside the zone
    double emojiSize;
    double symbolSize;
    double heartSize;
    double heartDisc;        // the diameter of the selected heart's disc
    double nameSize;         // the name, or an add tile's title
    double detailSize;       // an add tile's second line

    // Both variants answer clicks inside this one rounder shape.
    static constexpr double hitRadius = 18;

    [[nodiscard]] static constexpr TileMetrics of(TileVariant variant)
    {
        return variant == TileVariant::regular ? TileMetrics{8, 10, 18, 96, 14, 10, 52, 30, 11, 24, 13, 11}
                                               : TileMetrics{6, 8, 16, 56, 12, 6, 32, 20, 9, 20, 12, 10};
    }

    [[nodiscard]] static QPainterPath rounded(const QRectF& rect, double radius)
    {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        return path;
    }
    // Whether a click at a pixel of a tile of that size lands inside the hit shape.
    [[nodiscard]] static bool hits(QSize tile, QPoint pixel)
    {
        return rounded(QRectF(QPointF(0, 0), QSizeF(tile)), hitRadius).contains(QPointF(pixel) + QPointF(0.5, 0.5));
    }
};
