// The module's entry point: its one object, made on the first call.

#include "Platform/Vision/VisionModule.h"

#include "Platform/Camera/OpenCvFrames.h"
#include "Platform/Vision/OpenCvLiveVision.h"
#include "Platform/Vision/OpenCvVision.h"
#include "Platform/Vision/ThreadCap.h"

#include <exception>

#include <stdio.h>

namespace {

class OpenCvModule final : public Platform::VisionModule {
public:
    // The backend goes in before this module runs any OpenCV work, as OpenCV asks; nothing else
    // in the process links OpenCV.
    OpenCvModule() { Platform::ThreadCap::install(); }

    std::unique_ptr<Platform::Vision> vision() const override { return std::make_unique<Platform::OpenCvVision>(); }
    std::unique_ptr<Platform::LiveVision> liveVision(int maximumHands) const override
    {
        return std::make_unique<Platform::OpenCvLiveVision>(maximumHands);
    }
    std::optional<QImage> bgraImage(const QVideoFrame& frame) const override
    {
        return Platform::OpenCvFrames::bgraImage(frame);
    }
    QImage fitted(const QImage& picture, QSize box) const override { return Platform::OpenCvFrames::fitted(picture, box); }
    std::unique_ptr<ThreadCap> capThreads(int threads) const override { return std::make_unique<Cap>(threads); }

private:
    struct Cap final : ThreadCap {
        explicit Cap(int threads) : cap(threads) {}
        Platform::ThreadCap cap;
    };
};

void writeError(char* err, size_t errlen, const char* message)
{
    if (err && errlen)
        snprintf(err, errlen, "%s", message);
}

}   // namespace

extern "C" __attribute__((visibility("default"))) const Platform::VisionModule* tessiv_vision_module(int version, char* err,
                                                                                                     size_t errlen)
{
    if (version != TESSIV_VISION_MODULE_VERSION) {
        writeError(err, errlen, "the vision module was built for another version of the program");
        return nullptr;
    }
    try {
        // Made once however many threads ask at once; OpenCV's own state is the process's too.
        static const OpenCvModule module;
        return &module;
    } catch (const std::exception& e) {
        writeError(err, errlen, e.what());
    } catch (...) {
        writeError(err, errlen, "the vision module failed to start");
    }
    return nullptr;
}
