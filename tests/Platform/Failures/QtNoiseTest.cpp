/*
 * Checks a filter for Qt's log messages by placing a recorder beneath it. The colour profile
 * warning is dropped, the failed sound connection becomes a single note though it comes twice, and
 * the other libpng warning passes unchanged.
 */
#include "Platform/Failures/QtNoise.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList& seen()
{
    static QStringList lines;
    return lines;
}

void record(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    seen() << QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + message;
}

}   // namespace

TEST(QtNoiseTest, DropsTheSRGBWarningNotesTheMissingSoundServerOnceAndPassesTheRestOn)
{
    // The recorder goes in first, because the filter hands on what it lets through to the handler
    // it finds installed.
    const QtMessageHandler before = qInstallMessageHandler(record);
    Platform::Failures::quietQtNoise();
    qWarning("libpng warning: iCCP: known incorrect sRGB profile");
    qWarning("PulseAudioService: pa_context_connect() failed");
    qWarning("PulseAudioService: pa_context_connect() failed");
    qWarning("libpng warning: Interlace handling should be turned on");
    // Takes out the filter as well, so later tests log as before.
    qInstallMessageHandler(before);
    EXPECT_EQ(seen(), (QStringList{
                          QStringLiteral("tessiv.sound: no sound server answers, so nothing plays (PulseAudioService: "
                                         "pa_context_connect() failed)"),
                          QStringLiteral("default: libpng warning: Interlace handling should be turned on"),
                      }));
}
