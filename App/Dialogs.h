#pragma once

// The modal questions the pet model asks the user: an open panel for one photo and an alert with
// buttons. Each is modal and blocks until answered.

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
};

// Qt's file dialog, offering the picture types this Qt can read, and Qt's message box.
class QtDialogs final : public Dialogs {
public:
    [[nodiscard]] std::optional<std::filesystem::path> chooseImage(const QString& title) override;
    [[nodiscard]] int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override;
};
