#pragma once

// A one-line text's font shrunk until the text fits a width, down to a least share of its size;
// past that the caller cuts the text. Pixel-sized fonts shrink a pixel at a time, point-sized
// ones a quarter point at a time.

#include <QFont>
#include <QString>

[[nodiscard]] QFont fittedFont(QFont font, const QString& text, double width, double leastShare);
