#include "Platform/Failures/QtNoise.h"

#include <QString>

#include <atomic>

Q_LOGGING_CATEGORY(tessivSound, "tessiv.sound")

namespace Platform::Failures {
namespace {

// A message handler is a plain function: what it chains to lives for the process.
std::atomic<QtMessageHandler>& previous()
{
    static std::atomic<QtMessageHandler> handler{nullptr};
    return handler;
}

std::atomic<bool>& soundNoted()
{
    static std::atomic<bool> noted{false};
    return noted;
}

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("libpng warning: iCCP: known incorrect sRGB profile")))
        return;
    if (message.startsWith(QLatin1String("PulseAudioService:"))) {
        if (!soundNoted().exchange(true))
            qCWarning(tessivSound, "no sound server answers, so nothing plays (%s)", qUtf8Printable(message));
        return;
    }
    if (const QtMessageHandler next = previous().load())
        next(type, context, message);
}

}   // namespace

void quietQtNoise()
{
    previous().store(qInstallMessageHandler(filter));
}

}   // namespace Platform::Failures
