/*
 * Builds a plain-text report about a computer, one labelled fact to a line. text gathers the lines
 * in a fixed order, has screenLine write an indented one for each screen, and joins them at the
 * end, so a line that does not apply leaves no gap. Decimal values go through number, which drops
 * the point from whole ones.
 */
#include "Kit/DeviceReport.h"

#include "Kit/Numbers.h"

#include <QStringList>

#include <cmath>
#include <cstdint>

namespace {

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// A built-in screen of 1512 by 982 points at scale 2 with a notch of 32 reads "1512×982 pt @2x,
// built-in, notch 32 pt" after its name.
QString screenLine(const DeviceReport::Screen& screen)
{
    QStringList parts{screen.name, QString::number(screen.width) + QChar(0x00D7) + QString::number(screen.height)
                                       + QStringLiteral(" pt @") + DeviceReport::number(screen.scale) + QLatin1Char('x')};
    if (screen.builtIn)
        parts << QStringLiteral("built-in");
    if (screen.notch > 0)
        parts << QStringLiteral("notch ") + DeviceReport::number(screen.notch) + QStringLiteral(" pt");
    if (screen.main)
        parts << QStringLiteral("menu bar");
    return QStringLiteral("  ") + parts.join(QStringLiteral(", "));
}

}   // namespace

QString DeviceReport::text() const
{
    QStringList lines{
        QStringLiteral("Tessiv ") + version + QStringLiteral(" (") + build + QLatin1Char(')'),
        QStringLiteral("Computer: ") + model + QStringLiteral(", ") + chip,
        QStringLiteral("Linux: ") + system,
        QStringLiteral("Lid: ") + (lidClosed ? QStringLiteral("closed") : QStringLiteral("open")),
        QStringLiteral("Screens: ") + QString::number(screens.size()),
    };
    for (const Screen& screen : screens)
        lines << screenLine(screen);
    lines << QStringLiteral("Light sensor: ") + sensor + (sensorTrouble ? QStringLiteral(" (") + *sensorTrouble + QLatin1Char(')') : QString());
    lines << QStringLiteral("  now ") + number(lux) + QStringLiteral(" lux, room ") + number(room) + QStringLiteral(" lux");
    lines << QStringLiteral("Ways to pet: cover the sensor ") + onOff(coverSensor) + QStringLiteral(", pointer ") + onOff(pointer);
    if (sensorTest)
        lines << QStringLiteral("Sensor test: ") + *sensorTest;
    lines << QStringLiteral("Account: ") + (username ? QLatin1Char('@') + *username : QStringLiteral("no username"));
    if (failures > 0)
        lines << QStringLiteral("Failures logged: ") + QString::number(failures);
    return lines.join(QLatin1Char('\n'));
}

QString DeviceReport::number(double value)
{
    // 2^63 is the first double past the 64-bit range; converting it or anything beyond is undefined.
    constexpr double limit = 9223372036854775808.0;
    // Tested before the cast below, since not-a-number and the infinities have no integer value.
    // −2^63 would still fit but takes this way too.
    if (!std::isfinite(value) || std::fabs(value) >= limit)
        return QString::fromStdString(Numbers::shortest(value));
    // So 2.0 prints as 2 and −0.0 as 0, while 1.5 goes on to the one-decimal form.
    if (value == std::round(value))
        return QString::number(static_cast<std::int64_t>(value));
    return QString::fromStdString(Numbers::fixed(value, 1));
}
