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
    const QtMessageHandler next = previous().load();
    if (message.startsWith(QLatin1String("PulseAudioService:"))) {
        // Qt drops messages logged from inside a handler: the note goes straight on.
        if (!soundNoted().exchange(true) && next && tessivSound().isWarningEnabled()) {
            const QMessageLogContext sound(context.file, context.line, context.function, tessivSound().categoryName());
            next(QtWarningMsg, sound,
                 QStringLiteral("no sound server answers, so nothing plays (%1)").arg(message));
        }
        return;
    }
    if (next)
        next(type, context, message);
}

}   // namespace

void quietQtNoise()
{
    previous().store(qInstallMessageHandler(filter));
}

}   // namespace Platform::Failures
