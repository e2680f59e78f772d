/*
 * Turns a view maker into two PNG files by going through the same steps for light and dark: set
 * the theme, make a new view, host it in a hidden window, run a nested event loop, grab and write.
 * A view that cannot be made or grabbed is skipped, and the other appearance is still tried.
 */
#include "App/Demo/Offscreen.h"

#include "App/Demo/DemoRenderer.h"
#include "App/Look/Theme.h"
#include "App/Windows/RoomWindowChrome.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <memory>
#include <utility>

void DemoRenderer::renderOffscreen(Theme& theme, const ViewMaker& make, QSize size, const QString& path,
                                   std::chrono::milliseconds settle)
{
    static constexpr std::array<std::pair<Theme::Appearance, const char*>, 2> appearances{{
        {Theme::Appearance::light, ""},
        {Theme::Appearance::dark, "-dark"},
    }};
    const QFileInfo file(path);
    for (const auto& [appearance, suffix] : appearances) {
        // The appearance is set before make(), so the view is built under the theme it is pictured
        // in.
        theme.setAppearance(appearance);
        QWidget* const content = make();
        if (!content)
            continue;
        // The window's paper behind the view, as every window of the application has.
        const auto view = std::make_unique<RoomWindowChrome>(theme);
        auto* layout = new QVBoxLayout(view.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the content a child of the window, so the view goes with it at the end
        // of each pass.
        layout->addWidget(content);
        // This must be set before show(), which still lays the window out and lets it run as a
        // visible one.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->setWindowFlag(Qt::FramelessWindowHint);
        view->setFixedSize(size);
        view->show();
        QEventLoop loop;
        QTimer::singleShot(settle, &loop, &QEventLoop::quit);
        loop.exec();
        const QPixmap picture = view->grab();
        view->hide();
        if (picture.isNull())
            continue;
        // A path ending in "menu-panel.png" gives "menu-panel.png" and "menu-panel-dark.png" in
        // the same folder.
        write(picture.toImage(), file.path() + QLatin1Char('/') + file.completeBaseName() + QLatin1String(suffix) +
                                     QStringLiteral(".png"));
    }
}
