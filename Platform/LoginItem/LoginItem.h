#pragma once

// Opening the application when the user logs in.
// Promise: enabled means the XDG autostart entry <config>/autostart/<name>.desktop exists, where
// <config> is the XDG config folder ($XDG_CONFIG_HOME, else ~/.config) unless the constructor names
// another. Enabling writes that file atomically, with the program's path quoted in its Exec line by
// the desktop-entry rules, so a path with spaces, quotes, dollars, backslashes or percent signs
// starts the same program; disabling removes it (nothing to remove is no failure). Failures throw
// LoginItem::Error with a readable description; nothing else throws.

#include <QString>

#include <stdexcept>

namespace Platform {

class LoginItem {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static constexpr QLatin1StringView standardName{"com.halvane.tessiv"};
    // $XDG_CONFIG_HOME, else ~/.config.
    [[nodiscard]] static QString standardFolder();

    // `program` is the absolute path Exec starts; by default the running program's.
    explicit LoginItem(QString configFolder = standardFolder(), QString program = {},
                       QString name = QString(standardName), QString title = QStringLiteral("Tessiv"));
    virtual ~LoginItem() = default;

    [[nodiscard]] QString file() const;
    [[nodiscard]] virtual bool isEnabled() const;
    virtual void setEnabled(bool enabled);

    // The program as one Exec argument: quoted, with ", `, $ and \ escaped inside the quotes, then
    // \ escaped again and % doubled as the desktop file's string values need.
    [[nodiscard]] static QString execArgument(const QString& program);

private:
    QString m_folder;
    QString m_program;
    QString m_name;
    QString m_title;
};

}   // namespace Platform
