#pragma once

// A pet model over temporary settings with the drawing's shared caches, for the tests of the
// pet's view and panel.

#include "App/HandFrames.h"
#include "App/PetBody.h"
#include "App/PetView.h"
#include "App/Sprites.h"
#include "tests/App/PetModelFixture.h"

struct PetPanelFixture : PetModelFixture {
    Sprites sprites{RoundedFont::choose()};
    HandFrames hands;
    PetBody bodies;

    PetView::Services services() { return {model ? *model : make(), defaults, clock, sprites, hands, bodies}; }
};
