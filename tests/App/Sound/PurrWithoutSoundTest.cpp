#include "App/Sound/Purr.h"

#include "App/Sound/PurrLoop.h"
#include "App/Sound/QtPurrEngines.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Set before anything reaches for a sound server: this program's leads nowhere, as on a machine
// without sound.
const bool noSound = [] {
    setenv("PULSE_SERVER", "unix:/nonexistent/tessiv-pulse", 1);
    return true;
}();

}   // namespace

TEST(PurrWithoutSoundTest, NothingPlaysQuietlyAndEveryRequestTriesAgain)
{
    ASSERT_TRUE(noSound);
    QtPurrEngines engines;
    auto target = std::make_shared<PurrTarget>();
    EXPECT_EQ(engines.start(std::make_shared<PurrLoop>(std::vector<float>(100, 0.5f), 44100), target), nullptr);

    Purr purr(engines, {QStringLiteral(TESSIV_SOURCE_ROOT "/Resources/Sounds")});
    for (int i = 0; i < 3; ++i) {
        purr.start(1, QStringLiteral("purr-velour"));
        EXPECT_FALSE(purr.hasEngine());
        purr.stop();
        EXPECT_FALSE(purr.isFading());
    }
}
