#pragma once

// The pose applied to the pet's picture at one redraw; the defaults are the neutral pose.

struct PetPose {
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;   // degrees
    double lift = 0;       // points above the resting line
    double opacity = 1;

    friend bool operator==(const PetPose&, const PetPose&) = default;
};
