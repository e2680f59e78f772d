#include "App/PettingGuideWindow.h"

#include "App/PettingGuideView.h"
#include "Kit/Preferences.h"
#include "Platform/Defaults/Defaults.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A window the user can move by its background as well as by its title bar.
class GuideFrame : public QWidget {
public:
    GuideFrame() : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && windowHandle())
            windowHandle()->startSystemMove();
    }
};

}   // namespace

PettingGuideWindow::PettingGuideWindow(Platform::Defaults& defaults, MakeGuide makeGuide)
    : m_defaults(defaults), m_makeGuide(std::move(makeGuide))
{
}

PettingGuideWindow::~PettingGuideWindow()
{
    delete m_window;
}

bool PettingGuideWindow::showOnce()
{
    if (m_defaults.boolean(Preferences::pettingGuideShownKey))
        return false;
    m_defaults.setBoolean(Preferences::pettingGuideShownKey, true);

    auto* frame = new GuideFrame;
    frame->setWindowTitle(QString::fromLatin1(title));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page's own chrome gives the window its paper background.
    layout->addWidget(m_makeGuide([this] { close(); }));
    frame->setFixedSize(PettingGuideView::pageSize);
    m_window = frame;

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frame->move(screen->availableGeometry().center() - frame->rect().center());
    frame->show();
    frame->raise();
    frame->activateWindow();
    return true;
}

void PettingGuideWindow::close()
{
    if (!m_window)
        return;
    m_window->close();
    m_window->deleteLater();
    m_window = nullptr;
}
