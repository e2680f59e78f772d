#pragma once

// What Qt's own libraries print that tells the user nothing.
// Promise: quietQtNoise() installs a Qt message handler in front of the one in place: libpng's
// "iCCP: known incorrect sRGB profile" warning (a harmless flag in many photos) is dropped; the
// first message of Qt's PulseAudio backend (no sound server runs) becomes one warning under the
// logging category "tessiv.sound" and the later ones are dropped; every other message goes on
// unchanged. Call it once, in the program entry, before the application is made; safe from any
// thread afterwards.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(tessivSound)

namespace Platform::Failures {

void quietQtNoise();

}   // namespace Platform::Failures
