#include "App/Capture/HandCaptureController.h"

#include "App/Capture/HandCaptureView.h"
#include "App/Panel/NotchWindow.h"
#include "App/Pet/ScreenSpace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

HandCaptureController::HandCaptureController(std::unique_ptr<HandCaptureModel> model, Theme& theme, const RoundedFont& font,
                                             DefaultPetImage& pet, QObject* parent)
    : QObject(parent), m_model(std::move(model))
{
    m_window.reset(new RoomWindow(title, HandCaptureView::pageSize, new HandCaptureView(*m_model, theme, font, pet)));
    // A floating window: it stays above the settings window it was opened from.
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint);
    m_window->installEventFilter(this);
    m_model->setFinish([self = QPointer(this)](std::optional<PaintedHand> hand) {
        if (self)
            self->finish(std::move(hand));
    });
}

HandCaptureController::~HandCaptureController()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void HandCaptureController::present()
{
    position();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_model->start();
}

void HandCaptureController::close()
{
    if (m_window)
        m_window->close();
}

QRectF HandCaptureController::frame(const NotchGeometry::Screen& screen, QSizeF size)
{
    const QRectF& visible = screen.visibleFrame;
    return {QPointF(visible.center().x() - size.width() / 2, visible.y() + visible.height() - size.height() - topGap), size};
}

bool HandCaptureController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void HandCaptureController::finish(std::optional<PaintedHand> hand)
{
    if (!m_done)
        return;
    const HandCapture::Done done = std::move(m_done);
    m_done = nullptr;
    m_model->setRunning(false);
    m_model->camera().stop();
    // Closing comes back through windowWillClose, which finds the completion already taken. A
    // close that began at the close button is still under way here: the window is hidden
    // outright, so that no path leaves it on screen when done runs.
    close();
    m_window->hide();
    done(std::move(hand));
}

void HandCaptureController::windowWillClose()
{
    m_model->setRunning(false);
    m_model->camera().stop();
    finish(std::nullopt);
}

void HandCaptureController::position()
{
    if (const std::optional<NotchGeometry::Screen> screen = NotchWindow::screen()) {
        m_window->move(ScreenSpace::toQt(frame(*screen, QSizeF(HandCaptureView::pageSize))).topLeft().toPoint());
        return;
    }
    // Without a screen there is nothing to place it on; the window system centres it.
}
