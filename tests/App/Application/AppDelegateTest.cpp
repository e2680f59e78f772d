/*
 * Drives an AppDelegate through launch, sign-in, petting and quitting, and checks which windows
 * appear and which preferences are stored. Each test calls make() to choose a server state,
 * launches, then lets settle() run the queued events before looking at the result. The cloud
 * answers come from a ScriptedBackend that the delegate obtains through a factory, while the pet's
 * time comes from the fixture's clock, so petting and mood advance just when a test moves that
 * clock and ticks the model. The delay before the settings open runs in real time.
 */
#include "App/Application/AppDelegate.h"
#include "App/Cloud/Cloud.h"
#include "App/Controls/PrimaryButton.h"
#include "App/Controls/SoftButton.h"
#include "App/Drawing/HandFrames.h"
#include "App/Drawing/PetBody.h"
#include "App/Drawing/Sprites.h"
#include "App/Guide/PettingGuide.h"
#include "App/Guide/PettingGuideView.h"
#include "App/Guide/PettingGuideWindow.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Panel/NotchWindow.h"
#include "App/Services/Updates.h"
#include "App/SignIn/SignInWindow.h"
#include "App/Windows/RoomWindow.h"
#include "App/Windows/SettingsWindow.h"
#include "Kit/Cloud/CloudConfig.h"
#include "Kit/Sensor/LightSensor.h"
#include "tests/App/Pet/PetModelFixture.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/Kit/Cloud/Started.h"
#include "tests/Renders.h"
#include "tests/WaitUntil.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class AppDelegateTest : public testing::Test {
protected:
    // Pins the light look, so that the picture the guide test examines does not depend on the
    // appearance a new theme starts with.
    AppDelegateTest() { theme.setAppearance(Theme::Appearance::light); }

    enum class Server { none, scripted, signedIn };

    // Without a server the account stays signed out; a scripted one may hold a saved session.
    AppDelegate& make(Server server = Server::none)
    {
        // Stays empty for Server::none, which is how the delegate learns that there is no server.
        std::optional<CloudConfig> config;
        if (server != Server::none)
            config = CloudConfig{QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("key")};
        // A second make() in one test builds the new delegate first and then destroys the old one,
        // so a reference returned earlier must not be used afterwards. Both work on the same
        // fixture, and stored defaults carry over.
        delegate = std::make_unique<AppDelegate>(AppDelegate::Services{
            PetModel::Services{fixture.defaults, fixture.clock, fixture.folders, fixture.session, fixture.engines, fixture.pointer,
                               fixture.dialogs, fixture.pictures, fixture.capture, fixture.loginItem, std::chrono::milliseconds(20)},
            theme, font, sprites, hands, bodies, config, [this, server](const CloudConfig&) {
                auto made = std::make_unique<ScriptedBackend>();
                // Ownership leaves with the return below; this plain pointer lets the test script
                // answers later. It is null until the delegate asks for a backend, so signIn()
                // needs a delegate made with a server and launched.
                backend = made.get();
                if (server == Server::signedIn) {
                    backend->setSavedSession(session);
                    backend->answer<ScriptedBackend::Op::profile>(Profile{session.userID, QStringLiteral("rue"), 3, false});
                }
                return std::unique_ptr<CloudBackend>(std::move(made));
            }});
        return *delegate;
    }
    // Through the sign-in window's road: address, code, a profile with a username.
    void signIn(AppDelegate& app)
    {
        Account& account = app.cloud().account();
        // Named, like verified below, so that both live until settle() has run; an unnamed
        // temporary would be destroyed at the end of its own statement.
        const Started<> sent(account.sendCode(*session.email));
        // The answers are in place before verify() starts, which is when the session and then the
        // profile are wanted.
        backend->answer<ScriptedBackend::Op::verify>(session);
        backend->answer<ScriptedBackend::Op::profile>(Profile{session.userID, QStringLiteral("rue"), 3, false});
        const Started<> verified(account.verify(QStringLiteral("123456")));
        settle();
    }
    static void settle()
    {
        // Work done in one pass may queue more for the next, hence several. No pass waits for a
        // timer that is not yet due.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // Used for the saved session, the verify answer and the profiles alike, so the user ID agrees
    // whichever way a test signs in.
    const CloudSession session{*Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e")), QStringLiteral("rue@example.com")};
    ScriptedBackend* backend = nullptr;

    PetModelFixture fixture;
    Theme theme;
    RoundedFont font = RoundedFont::choose();
    // Built from font, which therefore has to be declared before it.
    Sprites sprites{font};
    HandFrames hands;
    PetBody bodies;
    // Declared last so that it is destroyed first, while the fixture, theme and drawing objects it
    // was given still exist.
    std::unique_ptr<AppDelegate> delegate;
};

}   // namespace

TEST_F(AppDelegateTest, ReopeningDoesNothingUntilLaunchedThenShowsTheSignIn)
{
    AppDelegate& app = make();
    EXPECT_EQ(app.window(), nullptr);
    // Besides returning nothing, the early call must not create a window, which the next two
    // checks confirm.
    EXPECT_EQ(app.applicationShouldHandleReopen(), Reopen::nothing);
    EXPECT_EQ(app.signIn().window(), nullptr);
    EXPECT_EQ(app.settings().window(), nullptr);

    app.applicationDidFinishLaunching({});
    settle();
    ASSERT_NE(app.window(), nullptr);
    // No server: the account stays signed out, the pet waits and the sign-in window asks.
    EXPECT_FALSE(app.window()->isShown());
    EXPECT_FALSE(app.model().isStarted());
    EXPECT_EQ(app.updates().controller(), nullptr);   // no feed in this build
    EXPECT_TRUE(app.signIn().window()->isVisible());
    app.signIn().close();
    // The call does the work as well as naming it: the window closed just above is visible again
    // without another launch.
    EXPECT_EQ(app.applicationShouldHandleReopen(), Reopen::showSignIn);
    ASSERT_NE(app.signIn().window(), nullptr);
    EXPECT_TRUE(app.signIn().window()->isVisible());
}

TEST_F(AppDelegateTest, TheSettingsOpenHalfASecondAfterLaunchingWhenAsked)
{
    AppDelegate& app = make();
    // The second field asks for the settings window; the plain launch further down leaves it out.
    app.applicationDidFinishLaunching({std::nullopt, true});
    EXPECT_EQ(app.settings().window(), nullptr);   // not at once
    ASSERT_TRUE(waitUntil([&] { return app.settings().window() != nullptr; }, 2000));
    EXPECT_TRUE(app.settings().window()->isVisible());

    AppDelegate& plain = make();
    plain.applicationDidFinishLaunching({});
    // Absence proves something only after the delay has passed, so this waits 200 ms beyond it.
    QTest::qWait(AppDelegate::openSettingsDelayMs + 200);
    EXPECT_EQ(plain.settings().window(), nullptr);
}

TEST_F(AppDelegateTest, QuittingStopsThePetAndSavesItsMoodButBeforeLaunchChangesNothing)
{
    AppDelegate& early = make();
    early.applicationWillTerminate();   // the pet never started: nothing to stop or save
    EXPECT_FALSE(early.model().isStarted());
    // The key is absent here and again after the ticks below, so its presence at the end can come
    // only from quitting.
    EXPECT_FALSE(fixture.defaults.contains(Preferences::moodKey));

    AppDelegate& app = make(Server::signedIn);
    app.applicationDidFinishLaunching({});
    settle();
    ASSERT_TRUE(app.model().isStarted());
    EXPECT_TRUE(app.window()->isShown());
    EXPECT_EQ(app.applicationShouldHandleReopen(), Reopen::openSettings);
    // Ten steps of 0.1 move the clock by 1 in all, well short of the 30 s after which a tick would
    // save.
    for (int i = 0; i < 10; ++i) {
        fixture.clock.advance(0.1);
        app.model().tick();
    }
    EXPECT_FALSE(fixture.defaults.contains(Preferences::moodKey));   // the tick saves only every 30 s
    app.applicationWillTerminate();
    EXPECT_FALSE(app.model().isStarted());
    EXPECT_TRUE(fixture.defaults.contains(Preferences::moodKey));
}

TEST_F(AppDelegateTest, TheGuideShowsOnceWithALivePreviewOfThePet)
{
    AppDelegate& app = make(Server::scripted);
    app.applicationDidFinishLaunching({});
    settle();
    EXPECT_EQ(app.guide().window(), nullptr);
    signIn(app);
    ASSERT_EQ(app.cloud().account().state(), Account::State::signedIn());
    EXPECT_FALSE(app.signIn().window()->isVisible());
    RoomWindow* window = app.guide().window();
    ASSERT_NE(window, nullptr);
    // Stored as soon as the guide shows, not when it closes; showOnce() returns false at the end
    // of this test.
    EXPECT_TRUE(fixture.defaults.boolean(Preferences::pettingGuideShownKey));
    auto* guide = window->findChild<PettingGuide*>();
    ASSERT_NE(guide, nullptr);
    auto* preview = window->findChild<PetView*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isPreview());
    EXPECT_DOUBLE_EQ(preview->petHeight(), PettingGuide::previewHeight);
    EXPECT_EQ(guide->page().content().name, QStringLiteral("Dedur"));
    EXPECT_EQ(guide->page().content().status.kind, LightSensor::Status::Kind::off);   // the fixture's sensor is off

    // Lets pending layout and painting finish before the window is grabbed.
    QApplication::processEvents();
    const QImage image = window->grab().toImage();
    keepRender(image, QStringLiteral("guide-window"));
    // The cat sits in the preview's frame: its orange fur shows where only the backdrop would be.
    const QRect frame(preview->mapTo(window, QPoint()), preview->size());
    int fur = 0;
    // Looks at every second pixel both ways, a quarter of them, so 100 hits stand for roughly 400
    // pixels of fur.
    for (int y = frame.top(); y <= frame.bottom(); y += 2)
        for (int x = frame.left(); x <= frame.right(); x += 2) {
            const QColor c(image.pixel(x, y));
            // Adds 1 for an orange pixel: (240, 150, 60) counts, while (240, 200, 60) is too
            // yellow because its green is not below 180.
            fur += c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 100;
        }
    EXPECT_GT(fur, 100);

    // Turning pointer petting on from the guide is the stored preference.
    guide->page().button()->button()->click();
    EXPECT_TRUE(fixture.defaults.boolean(Preferences::pointerPettingKey));
    QApplication::processEvents();
    EXPECT_EQ(guide->page().content().button(), PettingGuideContent::Button::gotIt);

    app.guide().close();
    // The window is gone after close(), so the pointers found inside it are not used past this
    // point.
    EXPECT_EQ(app.guide().window(), nullptr);
    EXPECT_FALSE(app.guide().showOnce());
}

TEST_F(AppDelegateTest, TheGuideThanksOnceThePetIsPettedAndStaysSo)
{
    AppDelegate& app = make(Server::scripted);
    app.applicationDidFinishLaunching({});
    settle();
    signIn(app);
    ASSERT_NE(app.guide().window(), nullptr);
    auto* guide = app.guide().window()->findChild<PettingGuide*>();
    ASSERT_NE(guide, nullptr);
    EXPECT_FALSE(guide->petted());
    // Calls the sensor's handler directly in place of a hand over the sensor; the activity is
    // checked after the clock has moved and the model has ticked.
    app.model().sensor().onCover();
    fixture.clock.advance(0.1);
    app.model().tick();
    ASSERT_EQ(app.model().activity(), Mood::Activity::petted);
    EXPECT_TRUE(guide->petted());
    EXPECT_EQ(guide->page().content().title(), QStringLiteral("That's it!"));
    EXPECT_EQ(guide->page().content().button(), PettingGuideContent::Button::done);

    app.model().sensor().onUncover();
    // Petting may outlast the uncovering, so up to 40 ticks, 4 on the clock, are allowed for it to
    // end. The check after the loop fails if it has not.
    for (int i = 0; i < 40 && app.model().activity() == Mood::Activity::petted; ++i) {
        fixture.clock.advance(0.1);
        app.model().tick();
    }
    EXPECT_NE(app.model().activity(), Mood::Activity::petted);
    EXPECT_TRUE(guide->petted());   // never false again
    guide->page().button()->button()->click();   // "Done"
    EXPECT_EQ(app.guide().window(), nullptr);
}
