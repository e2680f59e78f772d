// The whole application on the test script's X server against the local service, with a Secret
// Service that takes its time (tests/mocks/secrets.py on a session bus of its own): signing in
// reaches the pet and the panel goes on painting while the store of the session waits on a prompt
// nobody answers, and SIGTERM still quits at once with the mood saved; a store that answers late
// is kept, and the next launch of the real program restores the session from it; a store that
// fails leaves the session for the run.

#include "App/Cloud/Cloud.h"
#include "App/Panel/NotchWindow.h"
#include "App/Controls/PrimaryButton.h"
#include "App/Windows/RoomWindow.h"
#include "App/SignIn/SignInView.h"
#include "App/SignIn/SignInWindow.h"
#include "App/Controls/SoftButton.h"
#include "App/Application/TessivApp.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/CloudConfig.h"
#include "Kit/Cloud/Friends.h"
#include "Kit/Cloud/SupabaseBackend.h"
#include "Kit/Preferences.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/HostedClient/HostedClient.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/SingleInstance/SingleInstance.h"
#include "Platform/StandardFolders/StandardFolders.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/App/Application/Desk.h"
#include "tests/App/Application/SignInSteps.h"
#include "tests/FakeSysfs.h"
#include "tests/SecretsStandIn.h"
#include "tests/WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <signal.h>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }
};

class SlowKeychainTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server: the test script names one in TESSIV_TEST_DISPLAY";
        if (!SecretsStandIn::isReady())
            GTEST_SKIP() << SecretsStandIn::missing;
        Desk::setFolders(home);
        sysfs.write("bus/iio/devices/iio:device0/name", "als\n");
        sysfs.write("bus/iio/devices/iio:device0/in_illuminance_input", "300\n");
        sysfs.exportAsRoot();
        ASSERT_TRUE(service.isListening());
        service.setStateful(true);
        service.setDefaultPets(true);
        setenv(CloudConfig::urlVariable, service.url().toString().toUtf8().constData(), 1);
        setenv(CloudConfig::keyVariable, service.key().toUtf8().constData(), 1);
        QApplication::setQuitOnLastWindowClosed(false);
        // Nothing an earlier test kept signs in at launch.
        ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("ok")));
        Platform::Keychain keychain(QString::fromLatin1(SupabaseBackend::keychainService));
        bool removed = false;
        keychain.remove(item(), std::chrono::seconds(5), [&](bool) { removed = true; });
        ASSERT_TRUE(waitUntil([&] { return removed; }, 6000));
    }

    [[nodiscard]] QString item() const
    {
        return QStringLiteral("sb-%1-auth-token").arg(service.url().host().section(u'.', 0, 0));
    }
    [[nodiscard]] QString kept() const
    {
        return SecretsStandIn::secret(QString::fromLatin1(SupabaseBackend::keychainService), item());
    }

    // Runs the application, signs in with a new user through the sign-in window and, once the pet
    // is on screen, runs then until it says it is done; then SIGTERM. The milliseconds from the
    // signal to the end of the event loop, or -1 when the script did not reach the end.
    qint64 signInAndQuit(const std::function<bool(TessivApp&)>& then)
    {
        Platform::SingleInstance instance;
        EXPECT_EQ(instance.claim(), Platform::SingleInstance::Role::first);
        const Platform::StandardFolders folders;
        Platform::Defaults defaults;
        TessivApp app({}, defaults, folders);
        AppDelegate& delegate = app.delegate();
        const QString email = QStringLiteral("slow@example.com");
        auto view = [&]() -> SignInView* { return delegate.signIn().view(); };
        QElapsedTimer sinceSignal;
        Desk::Script script(SignInSteps::inserted({
            [&] {
                RoomWindow* window = delegate.signIn().window();
                if (!window || !window->isVisible())
                    return false;
                QTest::keyClicks(view()->field(SignInView::Field::email), email);
                view()->button()->button()->click();
                return true;
            },
                [&] {
                NotchWindow* window = delegate.window();
                return window && window->panel()->isVisible() && window->panel()->windowHandle()->isExposed() &&
                       Desk::fur(window->panel()->grab().toImage()) > 200;
            },
            [&] { return then(app); },
            [&] {
                sinceSignal.start();
                std::raise(SIGTERM);
                return true;
            },
        }, 1, SignInSteps::codeAndUsername(view, service, email, QStringLiteral("slow_cat"))));
        QTimer::singleShot(60000, [] { QCoreApplication::exit(9); });   // a hang fails, not the outcome
        const int status = app.run(instance);
        const qint64 quitting = sinceSignal.isValid() ? sinceSignal.elapsed() : -1;
        EXPECT_EQ(status, 0);
        EXPECT_EQ(script.done(), 6u);
        EXPECT_FALSE(delegate.model().isStarted());
        EXPECT_TRUE(Platform::Defaults().contains(Preferences::moodKey));
        return quitting;
    }

    QTemporaryDir home;
    FakeSysfs sysfs;
    LoopbackService service;
};

TEST_F(SlowKeychainTest, AStoreNobodyAnswersHoldsUpNeitherThePetNorTheQuit)
{
    ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("never")));
    PaintCounter paints;
    bool counting = false;
    const qint64 quitting = signInAndQuit([&](TessivApp& app) {
        if (!counting) {
            counting = true;
            app.delegate().window()->panel()->installEventFilter(&paints);
            return false;
        }
        // The store waits on its prompt all along, and the panel goes on drawing the cat.
        return paints.count >= 5 && SecretsStandIn::stores() >= 1 && kept().isEmpty() &&
               app.delegate().cloud().account().state().kind == Account::State::Kind::signedIn;
    });
    EXPECT_GE(quitting, 0);
    EXPECT_LT(quitting, 1000);
    EXPECT_TRUE(kept().isEmpty());
}

TEST_F(SlowKeychainTest, AStoreThatAnswersLateIsKeptAndTheNextLaunchRestoresTheSession)
{
    ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("slow")));
    const qint64 quitting = signInAndQuit([&](TessivApp&) { return !kept().isEmpty(); });
    EXPECT_GE(quitting, 0);
    const std::optional<Platform::HostedSession> session = Platform::HostedSession::fromJson(kept().toStdString());
    ASSERT_TRUE(session);
    const QByteArray bearer = "Bearer " + QByteArray::fromStdString(session->accessToken);

    // The real program, with this test's folders, bus and service.
    QProcess next;
    next.setProcessChannelMode(QProcess::ForwardedChannels);
    const std::size_t before = service.requests().size();
    next.start(QStringLiteral(TESSIV_PROGRAM), {});
    ASSERT_TRUE(next.waitForStarted(5000));
    const bool restored = waitUntil(
        [&] {
            const std::vector<LoopbackService::Request>& sent = service.requests();
            for (std::size_t i = before; i < sent.size(); ++i)
                if (sent[i].path.startsWith("/rest/v1/profiles") && sent[i].header("authorization") == bearer)
                    return true;
            return false;
        },
        30000);
    EXPECT_TRUE(restored) << "the next launch never asked for the profile with the kept session";
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(next.processId()), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return next.state() == QProcess::NotRunning; }, 5000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(next.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next.exitCode(), 0);
}

TEST_F(SlowKeychainTest, AFailedStoreLeavesTheSessionForTheRun)
{
    ASSERT_TRUE(SecretsStandIn::setBehaviour(QStringLiteral("fail")));
    std::size_t before = 0;
    bool stored = false;
    signInAndQuit([&](TessivApp& app) {
        Cloud& cloud = app.delegate().cloud();
        if (!stored) {
            if (SecretsStandIn::stores() < 1)
                return false;
            // The store has failed; what the account does from now on uses the session of the run.
            stored = true;
            before = service.requests().size();
            TaskHandle::start(&cloud.friends(), [friends = &cloud.friends()] { return friends->refresh(); });
            return false;
        }
        if (cloud.account().state().kind != Account::State::Kind::signedIn || !cloud.account().session())
            return false;
        const std::vector<LoopbackService::Request>& sent = service.requests();
        for (std::size_t i = before; i < sent.size(); ++i)
            if (sent[i].path.startsWith("/rest/v1/rpc/friends") &&
                sent[i].header("authorization") != "Bearer " + service.key().toUtf8())
                return true;
        return false;
    });
    EXPECT_TRUE(kept().isEmpty());
}

}   // namespace
