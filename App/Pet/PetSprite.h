#pragma once

// The picture of the pet on screen, with what the drawing and the sound need to know of it.

#include "Kit/Pet/Species.h"

#include <QImage>
#include <QString>

#include <vector>

struct PetSprite {
    QImage image;
    bool isCutout = true;   // the animal lifted off its background; false: a photo drawn in a frame
    QString name;
    Species species = Species::cat;
    // The picture's top outline, one value a column as a share of its height, along which the
    // hand strokes: 48 columns for a cut-out, the single value 0 for a framed photo.
    std::vector<double> topEdge;

    // By the picture's identity, as a sprite is replaced whole and never edited in place.
    friend bool operator==(const PetSprite& a, const PetSprite& b)
    {
        return a.image.cacheKey() == b.image.cacheKey() && a.isCutout == b.isCutout && a.name == b.name
            && a.species == b.species && a.topEdge == b.topEdge;
    }
};
