#pragma once

// The modal questions the application asks the user: an open panel for one photo, a save panel
// and an alert with buttons, each blocking until answered; and showing a saved file in the file
// manager.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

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
};

// Qt's file dialogs, the open one offering the picture types this Qt can read, and Qt's message
// box. A file is revealed through the desktop's file manager service, or by opening its folder
// where no file manager offers that service.
class QtDialogs final : public Dialogs {
public:
    [[nodiscard]] std::optional<std::filesystem::path> chooseImage(const QString& title) override;
    [[nodiscard]] int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override;
    [[nodiscard]] std::optional<std::filesystem::path> chooseSaveFile(const QString& title, const QString& suggestedName) override;
    void reveal(const std::filesystem::path& file) override;
};
