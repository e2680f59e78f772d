#pragma once

// The windows' shadows are warm, not black: the sRGB colour (0.45, 0.25, 0.15) at a low opacity,
// each view giving its own opacity, radius and drop (in points, downwards).

class QWidget;

void addWarmShadow(QWidget& widget, double opacity, double radius, double drop);
