/*
 * Checks with two tables how a camera and one of its capture formats are picked from plain lists.
 * Both functions answer with an index into the list they get, or with nothing when no entry will
 * do, so the tests need no camera. Each row runs as a test of its own.
 */
#include "Platform/Camera/CameraChoice.h"

#include <gtest/gtest.h>

namespace {

using Platform::CameraChoice;
using P = QCameraDevice::Position;

struct DeviceCase {
    const char* name;
    std::vector<P> positions;
    // Need not be a valid index: 3 with a single device expects no choice.
    std::optional<std::size_t> defaultIndex;
    std::optional<std::size_t> chosen;
};
class CameraDevice : public testing::TestWithParam<DeviceCase> {};
TEST_P(CameraDevice, PrefersTheFrontThenAnUnspecifiedThenTheDefault)
{
    const DeviceCase& c = GetParam();
    EXPECT_EQ(CameraChoice::device(c.positions, c.defaultIndex), c.chosen);
}
INSTANTIATE_TEST_SUITE_P(Cases, CameraDevice, testing::Values(
    DeviceCase{"None", {}, std::nullopt, std::nullopt},
    DeviceCase{"FrontAfterOthers", {P::BackFace, P::UnspecifiedPosition, P::FrontFace}, 0, 2},
    DeviceCase{"FirstUnspecified", {P::BackFace, P::UnspecifiedPosition, P::UnspecifiedPosition}, 0, 1},
    DeviceCase{"OnlyBackUsesTheDefault", {P::BackFace, P::BackFace}, 1, 1},
    DeviceCase{"OnlyBackNoDefault", {P::BackFace}, std::nullopt, std::nullopt},
    DeviceCase{"DefaultOutOfRange", {P::BackFace}, 3, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
    const char* name;
    std::vector<CameraChoice::Format> formats;
    std::optional<std::size_t> chosen;
};
class CameraFormat : public testing::TestWithParam<FormatCase> {};
TEST_P(CameraFormat, TakesFullHdElseTheLargest)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(CameraChoice::format(c.formats), c.chosen);
}
// The order of the criteria shows in the rows: 1280x720 at 10 beats 800x600 at 30, so size counts
// before rate, and 1920x1080 at 30 beats the same size at 5 although its last flag is true, so
// rate counts before that flag.
INSTANTIATE_TEST_SUITE_P(Cases, CameraFormat, testing::Values(
    FormatCase{"None", {}, std::nullopt},
    FormatCase{"FullHdOverLarger", {{{3840, 2160}, 30, true}, {{1920, 1080}, 30, true}, {{640, 480}, 30, false}}, 1},
    FormatCase{"LargestWithoutFullHd", {{{640, 480}, 30, false}, {{1280, 720}, 10, false}, {{800, 600}, 30, false}}, 1},
    FormatCase{"FasterOfTheSameSize", {{{1920, 1080}, 5, false}, {{1920, 1080}, 30, true}}, 1},
    FormatCase{"UncompressedAtTheSameRate", {{{1920, 1080}, 30, true}, {{1920, 1080}, 30, false}}, 1},
    FormatCase{"InvalidSizesSkipped", {{{-1, -1}, 60, false}, {{320, 240}, 30, false}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}   // namespace
