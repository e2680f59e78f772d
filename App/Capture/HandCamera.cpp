/*
 * The base camera has no device: configure always throws, start and stop do nothing, and snapshot
 * posts an empty result.
 */
#include "App/Capture/HandCamera.h"

#include "Kit/MainThread.h"

HandCamera::HandCamera(QObject* parent) : QObject(parent) {}

HandCamera::~HandCamera() = default;

void HandCamera::configure()
{
    throw SetupError();
}

void HandCamera::start() {}

void HandCamera::stop() {}

void HandCamera::snapshot(SnapshotDone done)
{
    MainThread::post(this, [done = std::move(done)] {
        if (done)
            done(std::nullopt);
    });
}
