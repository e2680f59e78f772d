/*
 * Pins down the petting guide at three levels: the texts and controls chosen by
 * PettingGuideContent, the widgets PettingGuideView makes of them, and the window that appears a
 * single time. The content is a plain value built from the pet's name, the sensor's status, two
 * meter numbers and two flags, so its cases run without widgets. The view tests pass such values
 * to show(content) and then look at child widgets, pixels and two click counters. The window test
 * opens the same defaults folder twice to imitate a restart of the app.
 */
#include "App/Controls/Backdrop.h"
#include "App/Controls/Heading.h"
#include "App/Controls/LinkButton.h"
#include "App/Controls/PrimaryButton.h"
#include "App/Controls/ShadeMeter.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Guide/PettingGuideContent.h"
#include "App/Guide/PettingGuideView.h"
#include "App/Guide/PettingGuideWindow.h"
#include "App/Look/RoundedFont.h"
#include "App/Windows/RoomWindow.h"
#include "Kit/Preferences.h"
#include "Platform/Defaults/Defaults.h"
#include "tests/App/Controls/Stage.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using Status = LightSensor::Status;
using Button = PettingGuideContent::Button;

// Expected while the sensor can be used, which includes a covered or dark one. The pet's name is
// part of the text, so it must match the name given to the content in the test body.
const std::string cover = "Cover the light sensor with your hand. It's at the top of your screen, next to the camera, right above Mochi.";
// Expected once pointer petting is on and the sensor cannot be used.
const std::string pointer = "Move the pointer back and forth over Mochi, at the top of your screen, to stroke it.";

// One row of the table: status, petted and pointerPetting go in, and the remaining fields after
// the name are what the content must answer.
struct GuideCase {
    const char* name;
    Status status;
    bool petted;
    bool pointerPetting;
    std::string caption;
    bool meter;
    bool link;
    Button button;
};
class GuideContentCases : public testing::TestWithParam<GuideCase> {};

}   // namespace

TEST_P(GuideContentCases, TellHowToPetForTheSensorsState)
{
    const GuideCase& c = GetParam();
    // The two numbers are the same for each row, so differences in the answers come from the
    // status and the two flags alone.
    const PettingGuideContent content{QStringLiteral("Mochi"), c.status, 480, 977, c.petted, c.pointerPetting};
    EXPECT_EQ(content.title().toStdString(), c.petted ? "That's it!" : "Pet Mochi");
    EXPECT_EQ(content.caption().toStdString(), c.caption);
    EXPECT_EQ(content.showsMeter(), c.meter);
    EXPECT_EQ(content.showsLink(), c.link);
    EXPECT_EQ(content.button(), c.button);
}

// The rows show an order of precedence. Having been petted wins over the sensor's status and gives
// the thanks and Done. Otherwise a usable sensor gives the cover text with the meter, and pointer
// petting merely removes the link. Without a usable sensor the caption says why and the button
// offers pointer petting, until that is on and the pointer text with Got It takes over. A reason
// inside the unavailable status, even an empty one, does not change the caption.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuideContentCases,
    testing::Values(
        GuideCase{"Armed", Status::armed(), false, false, cover, true, true, Button::gotIt},
        GuideCase{"ArmedWithPointer", Status::armed(), false, true, cover, true, false, Button::gotIt},
        GuideCase{"Covered", Status::covered(), false, false, cover, true, true, Button::gotIt},
        GuideCase{"Dark", Status::dark(), false, false, cover, true, true, Button::gotIt},
        GuideCase{"Off", Status::off(), false, false, "Covering the sensor is off in Settings, so stroke Mochi with the pointer instead.",
                  false, false, Button::turnOnPointer},
        GuideCase{"LidClosed", Status::lidClosed(), false, false,
                  "The light sensor is in the lid, so while it's shut, stroke Mochi with the pointer instead.", false, false,
                  Button::turnOnPointer},
        GuideCase{"Unavailable", Status::unavailable(QStringLiteral("no sensor")), false, false,
                  "Tessiv can't read this computer's light sensor, so stroke Mochi with the pointer instead.", false, false,
                  Button::turnOnPointer},
        GuideCase{"UnavailableWithoutReason", Status::unavailable(QString()), false, false,
                  "Tessiv can't read this computer's light sensor, so stroke Mochi with the pointer instead.", false, false,
                  Button::turnOnPointer},
        GuideCase{"OffWithPointer", Status::off(), false, true, pointer, false, false, Button::gotIt},
        GuideCase{"UnavailableWithPointer", Status::unavailable(QStringLiteral("x")), false, true, pointer, false, false, Button::gotIt},
        GuideCase{"PettedBySensor", Status::covered(), true, false, "Mochi loves that. Every minute of petting earns XP.", false, false,
                  Button::done},
        GuideCase{"PettedByPointer", Status::off(), true, true, "Mochi loves that. Every minute of petting earns XP.", false, false,
                  Button::done}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GuideContent, NamesItsButtons)
{
    EXPECT_EQ(PettingGuideContent::buttonTitle(Button::turnOnPointer), QStringLiteral("Turn On Pointer Petting"));
    EXPECT_EQ(PettingGuideContent::buttonTitle(Button::gotIt), QStringLiteral("Got It"));
    EXPECT_EQ(PettingGuideContent::buttonTitle(Button::done), QStringLiteral("Done"));
}

namespace {

// A stand-in for the pet preview that fills its frame, so that the frame shows in the picture.
class FramePet : public QWidget {
protected:
    // The fill is one flat blue, so a single pixel of the grabbed page tells whether the preview's
    // frame is there.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0x2040C0)); }
};

// Holds one view for a test, along with counters for its two callbacks. The callbacks only count,
// so the view does not move on by itself after a click: a test has to call show(content) with new
// content, as a changed preference would.
class PettingGuideViewTest : public testing::Test {
protected:
    // Fixes the appearance so that colour checks do not depend on the desktop's setting.
    PettingGuideViewTest() { theme.setAppearance(Theme::Appearance::light); }

    // Lays the page out at its real size and returns what it paints. Call it after show(content)
    // and before checking isVisible() or geometry, since both need the page shown and its pending
    // layout events handled.
    QImage render(const QString& name)
    {
        view.resize(PettingGuideView::pageSize);
        view.show();
        QApplication::processEvents();
        const QImage image = view.grab().toImage();
        keepRender(image, name);
        return image;
    }

    // The theme, font and counters stand before the view because members are built in order and
    // destroyed in reverse. The view is given the first two and its callbacks reach the counters,
    // so it must be made last and go first.
    Theme theme;
    RoundedFont font = RoundedFont::choose();
    int pointerTurnedOn = 0;
    int done = 0;
    // The pet widget ends up inside the view's widget tree, where Qt deletes it with its parent,
    // so the fixture keeps no pointer to it.
    PettingGuideView view{theme, font, new FramePet, [this] { ++pointerTurnedOn; }, [this] { ++done; }};
};

}   // namespace

TEST_F(PettingGuideViewTest, WithoutASensorOffersPointerPettingAndThenTheGotIt)
{
    // Both meter numbers are zero here; with no usable sensor the meter is hidden and they are not
    // shown.
    PettingGuideContent content{QStringLiteral("Dedur"), Status::unavailable(QStringLiteral("none")), 0, 0, false, false};
    view.show(content);
    render(QStringLiteral("guide-unavailable"));
    EXPECT_EQ(view.size(), PettingGuideView::pageSize);
    EXPECT_FALSE(view.meter()->isVisible());
    EXPECT_FALSE(view.link()->isVisible());
    EXPECT_EQ(view.button()->button()->text(), QStringLiteral("Turn On Pointer Petting"));
    QTest::mouseClick(view.button()->button(), Qt::LeftButton);
    // The same button runs a different callback depending on the content, so the second counter is
    // checked too, to catch a click that does both.
    EXPECT_EQ(pointerTurnedOn, 1);
    EXPECT_EQ(done, 0);

    content.pointerPetting = true;   // what the preference's change brings back
    view.show(content);
    render(QStringLiteral("guide-pointer"));
    EXPECT_EQ(view.heading()->caption()->text().toStdString(), "Move the pointer back and forth over Dedur, at the top of your screen, to stroke it.");
    EXPECT_EQ(view.button()->button()->text(), QStringLiteral("Got It"));
    QTest::mouseClick(view.button()->button(), Qt::LeftButton);
    EXPECT_EQ(done, 1);   // "Got It" closes like "Done"
}

TEST_F(PettingGuideViewTest, WithTheSensorShowsTheMeterAndTheLinkUntilPetted)
{
    view.show({QStringLiteral("Dedur"), Status::armed(), 480, 977, false, false});
    const QImage image = render(QStringLiteral("guide-armed"));
    ASSERT_TRUE(view.meter()->isVisible());
    EXPECT_EQ(view.meter()->width(), PettingGuideView::meterWidth);
    EXPECT_EQ(view.meter()->reading(), (ShadeMeter::Reading{480, 977, false}));
    // Finds a point on the meter's bar in the page's coordinates, because the grabbed image starts
    // at the page's corner.
    const QPoint meter = view.meter()->mapTo(&view, QPoint(0, ShadeMeter::meterHeight - ShadeMeter::centreLift));
    // The shade is 1 - 480/977, about 0.51, so the fill ends near 112 of 220 points and a pixel at
    // 100 lies just inside it. The image was taken right after showing, so a fill that grew from
    // zero would fail.
    EXPECT_TRUE(near(QColor(image.pixel(meter + QPoint(100, 0))), theme.colour(Theme::mint), 12));   // 51 % of 220 at once
    EXPECT_TRUE(view.link()->isVisible());
    QTest::mouseClick(view.link(), Qt::LeftButton);
    // The link runs the callback that the main button runs when there is no sensor.
    EXPECT_EQ(pointerTurnedOn, 1);

    // The header: the disc centred under the top padding, the preview 4 to 114 points into it.
    const QRect disc(view.backdrop()->mapTo(&view, QPoint()), view.backdrop()->size());
    EXPECT_EQ(disc, QRect((PettingGuideView::pageSize.width() - 128) / 2, PettingGuideView::paddingTop, 128, 128));
    const QRect pet(view.pet()->mapTo(&view, QPoint()), view.pet()->size());
    EXPECT_EQ(pet, QRect(disc.left(), disc.top() + 4, 128, 110));
    EXPECT_EQ(QColor(image.pixel(pet.center())), QColor(0x2040C0));
    // The preview ends 114 points into a disc of 128, so the last 14 points leave the disc's own
    // colour in sight.
    EXPECT_TRUE(near(QColor(image.pixel(disc.center().x(), disc.bottom() - 2)), theme.colour(Theme::wash), 8));
    EXPECT_TRUE(near(QColor(image.pixel(10, 10)), theme.colour(Theme::paper)));
    const QRect heading(view.heading()->mapTo(&view, QPoint()), view.heading()->size());
    // QRect::bottom() is top + height - 1, so the 1 added here gives the first row below the disc
    // before the gap is counted.
    EXPECT_EQ(heading.top(), disc.bottom() + 1 + PettingGuideView::headerGap);
    EXPECT_EQ(heading.width(), PettingGuideView::pageSize.width() - 2 * PettingGuideView::paddingX);

    view.show({QStringLiteral("Dedur"), Status::armed(), 480, 977, false, true});
    EXPECT_TRUE(view.meter()->isVisible());
    EXPECT_FALSE(view.link()->isVisible());   // only the link goes once pointer petting is on
    EXPECT_EQ(view.button()->button()->text(), QStringLiteral("Got It"));

    view.show({QStringLiteral("Dedur"), Status::dark(), 2, 977, false, false});
    render(QStringLiteral("guide-dark"));
    // Darkness must reach the meter as a flag of its own, as the low number by itself does not say
    // that the room is dark.
    EXPECT_TRUE(view.meter()->reading().dark);
}

TEST_F(PettingGuideViewTest, AfterThePettingThanksAndFadesTheNewTextIn)
{
    // The unpetted page comes first because the fade belongs to a change of text, so there has to
    // be an earlier text to change from.
    view.show({QStringLiteral("Dedur"), Status::covered(), 40, 977, false, false});
    render(QStringLiteral("guide-covered"));
    view.show({QStringLiteral("Dedur"), Status::covered(), 40, 977, true, false});
    auto* fade = static_cast<QGraphicsOpacityEffect*>(view.heading()->parentWidget()->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    // No events have been handled since the new content was set, so the animation is still at its
    // start.
    EXPECT_LT(fade->opacity(), 0.5);
    // The extra 100 ms leaves room for a late timer before the opacity must be exactly 1.
    QTest::qWait(PettingGuideView::changeAnimationMs + 100);
    EXPECT_DOUBLE_EQ(fade->opacity(), 1);
    render(QStringLiteral("guide-petted"));
    EXPECT_EQ(view.heading()->title()->text(), QStringLiteral("That's it!"));
    EXPECT_FALSE(view.meter()->isVisible());
    EXPECT_FALSE(view.link()->isVisible());
    EXPECT_EQ(view.button()->button()->text(), QStringLiteral("Done"));
    QTest::mouseClick(view.button()->button(), Qt::LeftButton);
    EXPECT_EQ(done, 1);
}

// Follows one guide through a first run and a restart. The flag has to be stored before the
// content is built, so that a run ending early still counts as having shown the guide.
TEST(PettingGuideWindowTest, ShowsOnceEverWithTheFlagWrittenFirst)
{
    QTemporaryDir folder;
    Platform::Defaults defaults(QStringLiteral("guide"), folder.path());
    int built = 0;
    std::function<void()> close;
    // Stands in for the real guide: it counts how often it is built and keeps the callback, so
    // that the test can finish the guide itself.
    PettingGuideWindow::MakeGuide make = [&](std::function<void()> done) {
        ++built;
        EXPECT_TRUE(defaults.boolean(Preferences::pettingGuideShownKey));   // before anything is shown
        close = std::move(done);
        return new QWidget;
    };
    {
        // The scope ends the first guide before the second is made, as the end of a run would.
        PettingGuideWindow guide(defaults, make);
        ASSERT_TRUE(guide.showOnce());
        ASSERT_NE(guide.window(), nullptr);
        EXPECT_TRUE(guide.window()->isVisible());
        EXPECT_EQ(guide.window()->windowTitle(), QStringLiteral("How to Pet"));
        EXPECT_EQ(guide.window()->size(), PettingGuideView::pageSize);
        EXPECT_FALSE(guide.showOnce());   // the same run
        // Closing through the window system and finishing through the callback differ: the first
        // leaves window() set, the second clears it.
        guide.window()->close();          // the close button keeps the window until cleared
        EXPECT_NE(guide.window(), nullptr);
        close();
        EXPECT_EQ(guide.window(), nullptr);
    }
    // A second object on the same name and folder has to read the flag that the first one stored.
    Platform::Defaults restarted(QStringLiteral("guide"), folder.path());
    PettingGuideWindow again(restarted, make);
    EXPECT_FALSE(again.showOnce());
    // Both refusals, in the same run and after the restart, must come before the guide is built.
    EXPECT_EQ(built, 1);
    again.close();   // nothing to close
}
