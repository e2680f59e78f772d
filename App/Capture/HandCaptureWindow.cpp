#include "App/Capture/HandCaptureWindow.h"

#include "App/Capture/HandCamera.h"
#include "App/Capture/HandCaptureController.h"
#include "Kit/MainThread.h"

HandCaptureWindow::HandCaptureWindow(Services services, QObject* parent) : QObject(parent), m_services(std::move(services)) {}

HandCaptureWindow::~HandCaptureWindow()
{
    if (m_current)
        m_current->close();
    m_retired.clear();
}

void HandCaptureWindow::present(Done done)
{
    // Closing ends the open capture with nothing and retires its controller, so two windows or
    // two running cameras never exist at once.
    if (m_current)
        m_current->close();
    auto model = std::make_unique<HandCaptureModel>(
        m_services.makeCamera(),
        HandCaptureModel::Services{m_services.access, m_services.clock, m_services.paint, m_services.shutter});
    m_current = std::make_unique<HandCaptureController>(std::move(model), m_services.theme, m_services.font, m_pet);
    HandCaptureController* controller = m_current.get();
    controller->setDone([this, controller, done = std::move(done)](std::optional<PaintedHand> hand) {
        retire(controller);
        if (done)
            done(std::move(hand));
    });
    controller->present();
}

void HandCaptureWindow::retire(HandCaptureController* controller)
{
    if (m_current.get() != controller)
        return;
    // The controller is still running its own ending here.
    m_retired.push_back(std::move(m_current));
    MainThread::post(this, [this] { m_retired.clear(); });
}
