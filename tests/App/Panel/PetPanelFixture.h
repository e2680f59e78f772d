#pragma once

// A pet model over temporary settings with the drawing's shared caches, for the tests of the
// pet's view and panel.

#include "App/Drawing/HandFrames.h"
#include "App/Drawing/PetBody.h"
#include "App/Drawing/PetView.h"
#include "App/Drawing/Sprites.h"
#include "tests/App/Pet/PetModelFixture.h"

struct PetPanelFixture : PetModelFixture {
    Sprites sprites{RoundedFont::choose()};
    HandFrames hands;
    PetBody bodies;

    PetView::Services services() { return {model ? *model : make(), defaults, clock, sprites, hands, bodies}; }
};
