#pragma once

// Whether the desktop asks applications for a dark or a light look.
// Promise: reads the desktop portal's "color-scheme" setting (namespace "org.freedesktop.appearance")
// on the session bus once at construction, waiting at most one second, and then follows the
// portal's SettingChanged signal. preference() answers std::nullopt where there is no session bus,
// no portal or no such setting, and where the desktop states no preference. Never throws.

#include <QObject>

#include <optional>

namespace Platform {

class ColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Preference { dark, light };

    explicit ColorScheme(QObject* parent = nullptr);

    [[nodiscard]] std::optional<Preference> preference() const { return m_preference; }

Q_SIGNALS:
    void preferenceChanged();

private:
    void set(std::optional<Preference> preference);

    std::optional<Preference> m_preference;
};

}   // namespace Platform
