#pragma once

// Everything of the program that runs on OpenCV, built as a module the program loads on first use
// (VisionLoader), so that nothing of OpenCV is mapped while no photo is imported and no camera runs.
// Promise:
// - tessiv_vision_module() answers the module's services, made by the first call and kept until
//   the process ends; it installs ThreadCap's loop backend first, before any OpenCV work of the
//   module. It never throws: on failure it answers NULL and writes a NUL-terminated message, cut
//   to fit, into err (errlen bytes). A caller built against another interface version is refused.
// - vision() and liveVision() are OpenCvVision and OpenCvLiveVision with the shipped models;
//   bgraImage() and fitted() are FrameImage's conversions; capThreads() is a ThreadCap of the
//   calling thread, to be dropped on that thread. The services are safe to use from any thread.

#include "Platform/Vision/LiveVision.h"
#include "Platform/Vision/Vision.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <optional>

#include <stddef.h>

class QVideoFrame;

namespace Platform {

class VisionModule {
public:
    // While it lives, OpenCV's loops started by the thread that made it run on the threads given.
    class ThreadCap {
    public:
        virtual ~ThreadCap() = default;
    };

    VisionModule() = default;
    VisionModule(const VisionModule&) = delete;
    VisionModule& operator=(const VisionModule&) = delete;
    virtual ~VisionModule() = default;

    [[nodiscard]] virtual std::unique_ptr<Vision> vision() const = 0;
    [[nodiscard]] virtual std::unique_ptr<LiveVision> liveVision(int maximumHands) const = 0;
    [[nodiscard]] virtual std::optional<QImage> bgraImage(const QVideoFrame& frame) const = 0;
    [[nodiscard]] virtual QImage fitted(const QImage& picture, QSize box) const = 0;
    [[nodiscard]] virtual std::unique_ptr<ThreadCap> capThreads(int threads) const = 0;
};

}   // namespace Platform

// Raised whenever VisionModule changes, so that a module left from another build is refused
// rather than called through the wrong table.
#define TESSIV_VISION_MODULE_VERSION 1
#define TESSIV_VISION_MODULE "tessiv_vision_module"

extern "C" {
const Platform::VisionModule* tessiv_vision_module(int version, char* err, size_t errlen);
}
