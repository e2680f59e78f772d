#pragma once

// One vision layer for a whole suite: loading the models is the slow part.

#include "Platform/Vision/OpenCvVision.h"

#include <gtest/gtest.h>

class SharedVision : public testing::Test {
protected:
    static void SetUpTestSuite() { vision = new Platform::OpenCvVision(); }
    static void TearDownTestSuite()
    {
        delete vision;
        vision = nullptr;
    }
    static inline Platform::OpenCvVision* vision = nullptr;
};
