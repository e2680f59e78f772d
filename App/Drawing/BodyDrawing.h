#pragma once

// The pet's body without its pose: its size for a pet height, and its live drawing with the
// gloom's filters and shade, the cut-out's shadow or the photo's frame. The frame and the
// pre-rendered bodies both draw it.

#include "App/Pet/PetSprite.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace PetDrawing {

// Never taller than petHeight; a wide picture is shrunk to the width cap.
[[nodiscard]] QSizeF bodySize(const QImage& picture, double petHeight);
// The live body with its gloom filters, its cut-out shadow or photo frame, into rect.
void drawBody(QPainter& painter, const PetSprite& sprite, const QRectF& rect, double gloom);
// The dusky cast over the head.
void shade(QPainter& painter, const QRectF& rect, double gloom);

}   // namespace PetDrawing
