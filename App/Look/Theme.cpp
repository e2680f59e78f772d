/*
 * Turns pairs of light and dark values into opaque colours and keeps the appearance that chooses
 * between them. Both the desktop's preference and the palette's window lightness reach the stored
 * value through setAppearance.
 */
#include "App/Look/Theme.h"

#include "Kit/Observable.h"
#include "Platform/ColorScheme/ColorScheme.h"

#include <QGuiApplication>
#include <QPalette>

QColor Theme::resolve(ThemeColour colour, std::optional<Appearance> bestMatch)
{
    const std::uint32_t value = bestMatch == Appearance::dark ? colour.dark : colour.light;
    // The top byte is alpha, so 0xC93D5A becomes the opaque 0xFFC93D5A.
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | value));
}

Theme::Theme(QObject* parent) : QObject(parent), m_appearance(fromPalette()) {}

void Theme::setAppearance(std::optional<Appearance> appearance)
{
    Observable::publish(this, m_appearance, appearance, &Theme::appearanceChanged);
}

std::optional<Theme::Appearance> Theme::fromPalette()
{
    // The cast also fails for a null instance, so this can run before any application exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

void Theme::follow(Platform::ColorScheme& scheme)
{
    auto apply = [this, &scheme] {
        using Preference = Platform::ColorScheme::Preference;
        const auto preference = scheme.preference();
        if (!preference)
            setAppearance(fromPalette());
        else
            setAppearance(*preference == Preference::dark ? Appearance::dark : Appearance::light);
    };
    connect(&scheme, &Platform::ColorScheme::preferenceChanged, this, apply);
    // The signal covers later changes only; this call takes up the present preference.
    apply();
}
