// The pet panel as a real window on an X server with a compositor: its place, its window
// manager hints, clicks passing through it, and a drag. The program runs a second time with Qt's
// scale factor at 2, where Qt's units are two X pixels.

#include "App/Panel/NotchWindow.h"

#include "App/Pet/ScreenSpace.h"
#include "tests/App/Panel/PetPanelFixture.h"
#include "tests/Renders.h"
#include "tests/WaitUntil.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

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
    const QSizeF body = PetDrawing::bodySize(model->sprite().image, 100);
    EXPECT_EQ(ScreenSpace::toQt(window->feet()), QPointF(QRectF(screen).center().x(), 8 + 100));
    EXPECT_NEAR(petCentre().y(), 8 + 100 - body.height() / 2, 1e-9);

    // The X server's own idea of the panel's place, in its pixels.
    ::Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, panelId(), DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const QRect g = window->panel()->geometry();
    EXPECT_EQ(QPoint(x, y), g.topLeft() * scale);

    EXPECT_TRUE(hasState("_NET_WM_STATE_STICKY"));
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
