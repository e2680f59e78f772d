#pragma once

// The modal questions the application asks the user: an open panel for one photo, a save panel
// and an alert with buttons, each blocking until answered; and showing a saved file in the file
// manager.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

class RoundedFont;
class Theme;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // One local image file, or nothing when the user cancels.
    [[nodiscard]] virtual std::optional<std::filesystem::path> chooseImage(const QString& title) = 0;
    // The index of the pressed button in `buttons` (the first is the default); the last one, the
    // cancel button, when the alert is closed otherwise.
    [[nodiscard]] virtual int alert(const QString& message, const QString& informativeText, const QStringList& buttons) = 0;
    // Where to save, any type in any folder, the name field preset; nothing when the user cancels.
    // The panel itself asks before an existing file is replaced.
    [[nodiscard]] virtual std::optional<std::filesystem::path> chooseSaveFile(const QString& title, const QString& suggestedName) = 0;
    // A file manager window with the file selected; returns at once.
    virtual void reveal(const std::filesystem::path& file) = 0;

    struct Answer {
        int button = 0;
        bool suppressed = false;   // the "don't ask again" box was ticked
    };
    // An alert with a box that stops the question from being asked again. Without a box of its
    // own, a dialog service asks the plain alert and reports the box unticked.
    [[nodiscard]] virtual Answer ask(const QString& message, const QString& informativeText, const QStringList& buttons,
                                     const QString& suppression)
    {
        (void)suppression;
        return {alert(message, informativeText, buttons), false};
    }
};

// Qt's file dialogs, the open one offering the picture types this Qt can read and opening in the
// folder of the last photo chosen, else the user's Pictures folder, else home; and alerts drawn
// like the application's windows (AlertBox). A file is revealed through the desktop's file manager service, or by opening its folder
// where no file manager offers that service.
class QtDialogs final : public Dialogs {
public:
    // Both outlive the dialogs; alerts are drawn with them.
    QtDialogs(Theme& theme, const RoundedFont& font) : m_theme(theme), m_font(font) {}

    [[nodiscard]] std::optional<std::filesystem::path> chooseImage(const QString& title) override;
    [[nodiscard]] int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override;
    [[nodiscard]] std::optional<std::filesystem::path> chooseSaveFile(const QString& title, const QString& suggestedName) override;
    void reveal(const std::filesystem::path& file) override;
    [[nodiscard]] Answer ask(const QString& message, const QString& informativeText, const QStringList& buttons,
                             const QString& suppression) override;

private:
    [[nodiscard]] Answer run(const QString& message, const QString& informativeText, const QStringList& buttons,
                             const QString& suppression);

    Theme& m_theme;
    const RoundedFont& m_font;
    QString m_imageFolder;   // where the last photo was chosen
};
