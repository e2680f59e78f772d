#pragma once

// The pose of the painted hand that strokes the pet.

struct HandPose {
    double x = 0;          // sideways, as a fraction of the pet's width (−0.2 to 0.2)
    double press = 0;      // 0 to 1
    double reach = 0;      // 0 (out) to 1 (fully on the pet)
    double rotation = 0;   // degrees

    friend bool operator==(const HandPose&, const HandPose&) = default;
};
