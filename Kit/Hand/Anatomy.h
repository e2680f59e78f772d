#pragma once

// The bones of the drawn hand at a curl between 0 (open) and 1 (curled): four finger tubes and the
// thumb, and the palm outline with and without the webs between the fingers. Built from a drawing
// profile (HandPainter::proportions of a clamped profile).

#include "Kit/Hand/HandProfile.h"
#include "Kit/Hand/Tube.h"

#include <QPointF>

#include <vector>

struct Anatomy {
    HandProfile profile;
    double curl = 0;            // limited to 0...1
    double mirror = 1;          // −1 for a left hand
    std::vector<Tube> tubes;    // index, middle, ring, little, thumb
    std::vector<QPointF> palm;  // with the finger webs
    std::vector<QPointF> body;  // without them
    double top = -1.2;          // y of the arm's upper end in both outlines
    double palmHeight = 0.1;    // the palm dome's height for the renderer

    Anatomy() = default;
    // A curl that is not finite counts as 0.
    Anatomy(const HandProfile& profile, double curl);

    // The greatest y of any tube's outline: the reach of the lowest fingertip.
    [[nodiscard]] double bottom() const;

    [[nodiscard]] static std::vector<QPointF> palmOutline(const std::vector<Tube>& tubes, const HandProfile& profile,
                                                          double mirror, double top, bool webs);

    friend bool operator==(const Anatomy&, const Anatomy&) = default;
};
