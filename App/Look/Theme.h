#pragma once

// The palette every window paints with. Each colour has a light and a dark value and is resolved
// when it is drawn, against the appearance in use, so a window follows a change of appearance by
// repainting; components repaint on appearanceChanged.

#include <QColor>
#include <QObject>

#include <cstdint>
#include <optional>

namespace Platform {
class ColorScheme;
}

// Two 24-bit sRGB values, red in the top byte; alpha is always 1.
struct ThemeColour {
    std::uint32_t light = 0;
    std::uint32_t dark = 0;
    friend bool operator==(const ThemeColour&, const ThemeColour&) = default;
};

class Theme : public QObject {
    Q_OBJECT
public:
    enum class Appearance { light, dark };

    static constexpr ThemeColour paper{0xFBF3EA, 0x221B19};     // window background
    static constexpr ThemeColour surface{0xFFFFFF, 0x2E2523};   // cards, the level bar's track
    static constexpr ThemeColour wash{0xFFE6D6, 0x45302B};      // symbol bubbles, plain buttons
    static constexpr ThemeColour ink{0x3E2A22, 0xF5E6DA};
    static constexpr ThemeColour inkSoft{0x86665A, 0xC9AC9C};
    static constexpr ThemeColour line{0xEBDACB, 0x4A3B37};
    static constexpr ThemeColour berry{0xC93D5A, 0xE8637D};     // the accent
    static constexpr ThemeColour mint{0x2F8F68, 0x6FD1A6};
    static constexpr ThemeColour honey{0xB7791F, 0xF2BE5C};
    static constexpr ThemeColour alarm{0xB8412F, 0xF28B77};
    static constexpr ThemeColour caution{0x8A5A08, 0xF2BE5C};

    // The dark value only when the best match is the dark appearance; the light value otherwise,
    // also when nothing matched.
    [[nodiscard]] static QColor resolve(ThemeColour colour, std::optional<Appearance> bestMatch);

    // Starts with the appearance the application palette suggests (none without an application).
    explicit Theme(QObject* parent = nullptr);

    [[nodiscard]] std::optional<Appearance> appearance() const { return m_appearance; }
    void setAppearance(std::optional<Appearance> appearance);
    [[nodiscard]] QColor colour(ThemeColour c) const { return resolve(c, m_appearance); }
    // The colour made see-through: opacity 1 is the colour itself.
    [[nodiscard]] QColor colour(ThemeColour c, double opacity) const
    {
        QColor seen = colour(c);
        seen.setAlphaF(float(opacity));
        return seen;
    }

    // From now on the appearance is the desktop's stated preference, or, while it states none,
    // the one the application palette suggests.
    void follow(Platform::ColorScheme& scheme);
    // Dark when the palette's window colour is dark; nothing without a GUI application.
    [[nodiscard]] static std::optional<Appearance> fromPalette();

Q_SIGNALS:
    void appearanceChanged();

private:
    std::optional<Appearance> m_appearance;
};
