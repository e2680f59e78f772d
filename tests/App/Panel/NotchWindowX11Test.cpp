// The pet panel as a real window on an X server with a compositor: its place, its window
// manager hints, clicks passing through it, and a drag. The program runs a second time with Qt's
// scale factor at 2, where Qt's units are two X pixels, and a third time on an X server with a
// window manager (openbox) and no compositor, where the panel is cut to the drawn pet.

#include "App/Panel/NotchWindow.h"

#include "App/Pet/ScreenSpace.h"
#include "Kit/Sensor/LightSensor.h"
#include "Platform/PanelWindow/Compositing.h"
#include "tests/App/Panel/PetPanelFixture.h"
#include "tests/Renders.h"
#include "tests/WaitUntil.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Last: X11 defines macros (Bool, Status, None) that Qt's headers would trip over.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {

// A plain window under the panel that counts the presses reaching it.
class WindowBelow : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class NotchWindowX11 : public testing::Test, protected PetPanelFixture {
protected:
    // Covers the sensor for the seconds given, the tick leaving hearts over the head.
    void petFor(double seconds)
    {
        model->start();
        model->sensor().onCover();
        run(seconds);
        ASSERT_GE(model->floaters().particles.size(), 3u);
    }
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server: the test script names one in TESSIV_TEST_DISPLAY";
        display = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
        scale = qGuiApp->primaryScreen()->devicePixelRatio();
        make();
        below.setWindowFlags(Qt::FramelessWindowHint);
        below.setGeometry(qGuiApp->primaryScreen()->geometry());
        below.show();
        ASSERT_TRUE(waitUntil([&] { return below.windowHandle()->isExposed(); }, 5000));
        window = std::make_unique<NotchWindow>(services());
        window->setIsShown(true);
        window->applyPreferences();
        ASSERT_TRUE(waitUntil([&] { return window->panel()->windowHandle()->isExposed(); }, 5000));
        XSync(display, False);
    }

    ::Window panelId() const { return static_cast<::Window>(window->panel()->winId()); }

    std::vector<Atom> atoms(const char* property) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> list;
        if (XGetWindowProperty(display, panelId(), XInternAtom(display, property, False), 0, 64, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success && data) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            list.assign(values, values + count);
            XFree(data);
        }
        return list;
    }
    // Whether the window manager keeps a state; without one, the states stay as the window set them.
    bool kept(const char* state) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096,
                               False, XA_ATOM, &type, &format, &count, &after, &data) != Success || !data)
            return true;
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        const bool found = std::find(values, values + count, XInternAtom(display, state, False)) != values + count;
        XFree(data);
        return found;
    }
    bool hasState(const char* state) const
    {
        const std::vector<Atom> states = atoms("_NET_WM_STATE");
        return std::find(states.begin(), states.end(), XInternAtom(display, state, False)) != states.end();
    }

    // xdotool at a point in Qt's global units.
    void pointer(const QStringList& steps)
    {
        QProcess xdotool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(std::getenv("DISPLAY")));
        xdotool.setProcessEnvironment(env);
        xdotool.start(QStringLiteral("xdotool"), steps);
        ASSERT_TRUE(xdotool.waitForFinished(5000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
        QCoreApplication::processEvents();
    }
    QStringList moveTo(QPointF qt) const
    {
        return {QStringLiteral("mousemove"), QString::number(std::lround(qt.x() * scale)),
                QString::number(std::lround(qt.y() * scale))};
    }
    QPointF petCentre() const { return ScreenSpace::toQt(model->petScreenRect()).center(); }

    // The panel's bounding shape, in X pixels of the panel; one rectangle, the window's, unless cut.
    std::vector<QRect> shape() const
    {
        XSync(display, False);
        int count = 0, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(display, panelId(), ShapeBounding, &count, &ordering);
        std::vector<QRect> list;
        for (int i = 0; i < count; ++i)
            list.emplace_back(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        if (rects)
            XFree(rects);
        return list;
    }
    bool isPlain() const
    {
        const std::vector<QRect> s = shape();
        return s.size() == 1 && s[0] == QRect(QPoint(0, 0), window->panel()->size() * scale);
    }
    bool inShape(QPointF qt) const
    {
        const QPoint p = ((qt - QPointF(window->panel()->geometry().topLeft())) * scale).toPoint();
        const std::vector<QRect> s = shape();
        return std::any_of(s.begin(), s.end(), [&](const QRect& r) { return r.contains(p); });
    }

    Display* display = nullptr;
    double scale = 1;
    WindowBelow below;
    std::unique_ptr<NotchWindow> window;
};

TEST_F(NotchWindowX11, StandsAtHomeAboveOtherWindowsOnEveryWorkspace)
{
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
        ASSERT_EQ(scale, 2);
    }
    // Xvfb's one screen has no built-in connector: home is the top centre of the primary.
    const QRect screen = qGuiApp->primaryScreen()->geometry();
    // The test server has no top panel: the hearts' room decides how far below the edge it stands.
    const QSizeF body = PetDrawing::bodySize(model->sprite().image, 100);
    EXPECT_EQ(ScreenSpace::toQt(window->feet()), QPointF(QRectF(screen).center().x(), NotchGeometry::heartRoom + 100));
    EXPECT_NEAR(petCentre().y(), NotchGeometry::heartRoom + 100 - body.height() / 2, 1e-9);

    // The X server's own idea of the panel's place, in its pixels.
    ::Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, panelId(), DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const QRect g = window->panel()->geometry();
    EXPECT_EQ(QPoint(x, y), g.topLeft() * scale);

    EXPECT_TRUE(hasState("_NET_WM_STATE_STICKY") || !kept("_NET_WM_STATE_STICKY"));   // openbox has the desktop alone
    EXPECT_TRUE(hasState("_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(hasState("_NET_WM_STATE_SKIP_PAGER"));
    EXPECT_TRUE(hasState("_NET_WM_STATE_ABOVE"));
    const std::vector<Atom> desktop = atoms("_NET_WM_DESKTOP");   // a 32-bit value that Xlib widens
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(desktop[0]), 0xFFFFFFFFu);
    XWMHints* hints = XGetWMHints(display, panelId());
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE((hints->flags & InputHint) && !hints->input);   // never takes the focus
    XFree(hints);

    // Only the pet takes input: one rectangle, the pet's, in X pixels.
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display, panelId(), ShapeInput, &count, &ordering);
    ASSERT_EQ(count, 1);
    const QRect pet = window->inputRegion();
    EXPECT_EQ(QRect(rects[0].x, rects[0].y, rects[0].width, rects[0].height),
              QRect(QPoint(std::floor(pet.x() * scale), std::floor(pet.y() * scale)),
                    QSize(std::ceil(pet.width() * scale), std::ceil(pet.height() * scale))));
    XFree(rects);

    const QImage shot = window->panel()->grab().toImage();
    keepRender(shot, scale == 1 ? QStringLiteral("panel-x11") : QStringLiteral("panel-x11-2x"));
    EXPECT_EQ(shot.size(), g.size() * scale);
    EXPECT_EQ(shot.pixelColor(2, 2).alpha(), 0);   // the panel is clear around the pet
}

// Heart-pink, also where a heart's own fading blends it with what lies below.
bool isHeart(QColor c)
{
    return c.red() >= 170 && c.red() - c.green() >= 90 && c.red() - c.blue() >= 50;
}

TEST_F(NotchWindowX11, TheHeartsOverTheHeadAreOnTheScreen)
{
    // Hearts rising high over the head, as a second and a half of petting leaves them.
    petFor(1.5);
    window->view()->repaint();
    QCoreApplication::processEvents();

    // Every heart pixel the panel draws lies on the screen.
    const QImage frame = window->panel()->grab().toImage();
    keepRender(frame, scale == 1 ? QStringLiteral("panel-x11-hearts") : QStringLiteral("panel-x11-hearts-2x"));
    const QRect g = window->panel()->geometry();
    int drawn = 0, offScreen = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qAlpha(frame.pixel(x, y)) > 100 && isHeart(frame.pixelColor(x, y))) {
                ++drawn;
                offScreen += g.top() + y / scale < 0;
            }
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(offScreen, 0);

    // And the X server holds them: the window's own pixels on the screen, above the head, are
    // heart-pink (the root window's would not show a window of another depth).
    XSync(display, False);
    QTest::qWait(100);
    const int hidden = std::max(0, -g.top());
    const QImage screen = qGuiApp->primaryScreen()->grabWindow(window->panel()->winId(), 0, hidden, g.width(),
                                                               g.height() - hidden).toImage();
    keepRender(screen, scale == 1 ? QStringLiteral("screen-x11-hearts") : QStringLiteral("screen-x11-hearts-2x"));
    int shown = 0;
    const int head = static_cast<int>((ScreenSpace::toQt(model->petScreenRect()).top() - g.top() - hidden) * scale);
    for (int y = 0; y < std::min(head, screen.height()); ++y)
        for (int x = 0; x < screen.width(); ++x)
            shown += isHeart(screen.pixelColor(x, y));
    EXPECT_GT(shown, 50);
}

TEST_F(NotchWindowX11, EveryShowKeepsThePanelOnEveryWorkspaceOutOfTheTaskbar)
{
    const std::vector<Atom> type = atoms("_NET_WM_WINDOW_TYPE");
    const char* wanted[] = {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                            "_NET_WM_STATE_ABOVE"};
    auto pinned = [&] {
        XSync(display, False);
        const std::vector<Atom> desktop = atoms("_NET_WM_DESKTOP");
        return std::all_of(std::begin(wanted), std::end(wanted), [&](const char* s) { return hasState(s) || !kept(s); })
               && desktop.size() == 1 && static_cast<std::uint32_t>(desktop[0]) == 0xFFFFFFFFu;
    };
    ASSERT_TRUE(waitUntil(pinned, 3000));
    // Shown again at once, and after the window manager has had time to withdraw the window.
    for (const int pause : {0, 300}) {
        defaults.setBoolean(Preferences::showPetKey, false);
        ASSERT_FALSE(window->panel()->isVisible());
        QTest::qWait(pause);
        defaults.setBoolean(Preferences::showPetKey, true);
        ASSERT_TRUE(waitUntil([&] { return window->panel()->windowHandle()->isExposed(); }, 5000));
        EXPECT_TRUE(waitUntil(pinned, 3000)) << "shown again after " << pause << " ms";
        EXPECT_EQ(atoms("_NET_WM_WINDOW_TYPE"), type);
    }
}

TEST_F(NotchWindowX11, WithoutACompositorThePanelIsCutToThePet)
{
    const Platform::PanelWindow::Compositing compositing;
    if (compositing.isActive()) {
        // A compositor blends the clear pixels: the panel keeps its plain rectangle.
        EXPECT_TRUE(waitUntil([&] { return isPlain(); }, 1000));
        return;
    }
    const QRect g = window->panel()->geometry();
    auto cut = [&] { return !isPlain() && inShape(petCentre()) && !inShape(QPointF(g.topLeft()) + QPointF(3, 3)); };
    ASSERT_TRUE(waitUntil(cut, 3000));

    // The shape follows what is drawn: hearts over the head join it.
    const QPointF overHead = ScreenSpace::toQt(QPointF(window->feet().x(), window->feet().y() + 100 + 23));
    EXPECT_FALSE(inShape(overHead));
    petFor(1.0);
    window->view()->update();
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<QRect> s = shape();
        return std::any_of(s.begin(), s.end(), [&](const QRect& r) {
            return r.bottom() < (ScreenSpace::toQt(model->petScreenRect()).top() - g.top()) * scale - 10;
        });
    }, 3000));

    // A compositor that starts makes the panel a plain window again; one that stops cuts it anew.
    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {QStringLiteral("-d"), QString::fromLocal8Bit(std::getenv("DISPLAY"))});
    if (!compositor.waitForStarted(3000))
        GTEST_SKIP() << "xcompmgr is missing";
    EXPECT_TRUE(waitUntil([&] { return compositing.isActive() && isPlain(); }, 5000));
    compositor.terminate();
    compositor.waitForFinished(3000);
    EXPECT_TRUE(waitUntil([&] { return !compositing.isActive() && cut(); }, 5000));
}

TEST_F(NotchWindowX11, ClicksBesideThePetReachTheWindowBelowAndClicksOnItDoNot)
{
    const QRect g = window->panel()->geometry();
    pointer(moveTo(QPointF(g.topLeft()) + QPointF(6, 6)) << QStringLiteral("click") << QStringLiteral("1"));
    EXPECT_TRUE(waitUntil([&] { return below.presses == 1; }, 3000)) << "a click in the panel's clear corner";

    pointer(moveTo(petCentre()) << QStringLiteral("click") << QStringLiteral("1"));
    // The press went to the panel: a press there without movement changes nothing.
    QTest::qWait(100);
    EXPECT_EQ(below.presses, 1);
    EXPECT_FALSE(Preferences::petPosition(defaults));

    defaults.setBoolean(Preferences::showPetKey, false);
    defaults.setBoolean(Preferences::showPetKey, true);
    pointer(moveTo(QPointF(g.topLeft()) + QPointF(6, 6)) << QStringLiteral("click") << QStringLiteral("1"));
    EXPECT_TRUE(waitUntil([&] { return below.presses == 2; }, 3000));
}

TEST_F(NotchWindowX11, ADragMovesThePetAndStoresItsPlace)
{
    const QPointF start = petCentre();
    const QPoint panelBefore = window->panel()->geometry().topLeft();
    QStringList steps = moveTo(start) << QStringLiteral("mousedown") << QStringLiteral("1");
    for (int i = 1; i <= 4; ++i)
        steps << moveTo(start + QPointF(30 * i, 40 * i)) << QStringLiteral("sleep") << QStringLiteral("0.02");
    pointer(steps);
    ASSERT_TRUE(waitUntil([&] { return model->isDragging(); }, 3000));
    pointer({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return !model->isDragging(); }, 3000));

    const std::optional<QPointF> stored = Preferences::petPosition(defaults);
    ASSERT_TRUE(stored);
    // Qt's units downwards are screen points upwards.
    const QPointF moved = ScreenSpace::toQt(*stored) - ScreenSpace::toQt(NotchGeometry::home(NotchWindow::screens(), 0, 100).value());
    EXPECT_NEAR(moved.x(), 120, 1);
    EXPECT_NEAR(moved.y(), 160, 1);
    EXPECT_NEAR(window->panel()->geometry().left() - panelBefore.x(), 120, 1);
    EXPECT_NEAR(window->panel()->geometry().top() - panelBefore.y(), 160, 1);
}

}   // namespace
