#pragma once

// The transparent pictures the pet's drawing renders into, shared by the body, the hand's frames
// and the frame itself.

#include <QImage>
#include <QSizeF>

class QPainter;

namespace PetDrawing {

// A transparent picture of points at scale pixels per point; a null image when it would be empty
// or too large to hold.
[[nodiscard]] QImage canvas(QSizeF points, double scale);
// Pixels per point of what the painter draws (1 to 4), so that layers are as sharp as the target.
[[nodiscard]] double deviceScale(const QPainter& painter);

}   // namespace PetDrawing
