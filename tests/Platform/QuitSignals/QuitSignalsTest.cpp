/*
 * Checks that the termination, interrupt and hang-up signals end the event loop through the
 * ordinary quit, and that one instance at a time holds the handlers and gives them back. The first
 * test raises a real signal inside the running loop; the second compares the handler of SIGTERM
 * before and after.
 */
#include "Platform/QuitSignals/QuitSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using Platform::QuitSignals;

struct SignalCase {
    const char* name;
    int signal;
};
class QuitSignalsCases : public testing::TestWithParam<SignalCase> {};

TEST_P(QuitSignalsCases, EndTheEventLoopThroughQuit)
{
    QuitSignals signals;
    ASSERT_TRUE(signals.isInstalled());
    int received = 0;
    bool aboutToQuit = false;
    QObject::connect(&signals, &QuitSignals::received, [&](int signal) { received = signal; });
    const auto connection = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { aboutToQuit = true; });
    // The zero timer fires once the loop runs; a quit before exec() would have no effect.
    QTimer::singleShot(0, [] { std::raise(GetParam().signal); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(9); });   // a safety net, not the outcome
    // A plain quit gives 0, the timer above 9.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    QObject::disconnect(connection);
    EXPECT_EQ(received, GetParam().signal);
    EXPECT_TRUE(aboutToQuit);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalsCases,
                         testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Interrupt", SIGINT}, SignalCase{"HangUp", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuitSignals, OneInstanceAtATimeAndTheOldHandlerReturns)
{
    // std::signal tells the current handler only by replacing it, so it is put straight back.
    const auto before = std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGTERM, before);
    {
        QuitSignals one;
        QuitSignals two;
        EXPECT_TRUE(one.isInstalled());
        EXPECT_FALSE(two.isInstalled());
    }
    const auto after = std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGTERM, after);
    EXPECT_EQ(after, before);
}
