#include "App/Capture/HandCaptureWindow.h"

#include "Kit/MainThread.h"

void HandCaptureWindow::present(Done done)
{
    MainThread::post(this, [done = std::move(done)] {
        if (done)
            done(std::nullopt);
    });
}
