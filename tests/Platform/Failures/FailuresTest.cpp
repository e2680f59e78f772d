/*
 * Checks that a handled failure is logged with the place and the exception's text, and counted.
 * `noteHandled` is not given the exception: it finds the one being handled by itself, so outside a
 * catch block the line ends in a bare `failed`.
 */
#include "Platform/Failures/Failures.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Catches what the failure category writes while it lives.
class WarningLog {
public:
    WarningLog() : m_previous(qInstallMessageHandler(&WarningLog::record)) { lines().clear(); }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    static QStringList& lines()
    {
        // A message handler is a plain function without state, so the lines live in a static that
        // outlasts the object.
        static QStringList seen;
        return seen;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && QString::fromLatin1(context.category) == QLatin1String("tessiv.failure"))
            lines() << message;
    }
    QtMessageHandler m_previous;
};

}   // namespace

TEST(Failures, EachHandledFailureIsLoggedWithWhereAndWhatAndCounted)
{
    const WarningLog log;
    // The count belongs to the process, so other tests may have raised it; only the difference is
    // checked.
    const std::uint64_t before = Platform::Failures::handledCount();
    try {
        throw std::runtime_error("disk full");
    } catch (...) {
        Platform::Failures::noteHandled("saving the mood");
    }
    try {
        throw 42;
    } catch (...) {
        Platform::Failures::noteHandled("the tick");
    }
    Platform::Failures::noteHandled("outside a catch");
    EXPECT_EQ(Platform::Failures::handledCount(), before + 3);
    EXPECT_EQ(WarningLog::lines(), (QStringList{QStringLiteral("saving the mood: disk full"),
                                                QStringLiteral("the tick: failed with an exception of an unknown type"),
                                                QStringLiteral("outside a catch: failed")}));
}
