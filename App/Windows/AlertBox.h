#pragma once

// An alert in the look of the application's windows: the paper page with the message in bold over
// the informative text, both centred and wrapped, a switch for "don't ask again" where one is
// asked for, and one button per answer stacked at full width, the first the prominent default
// (Return), the last the cancel (Escape, or closing the window) when there are several. Every
// text is plain text: messages may carry names that users typed.

#include "App/Look/Theme.h"
#include "App/Windows/Dialogs.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QAbstractButton;
class RoundedFont;
class ThemedLabel;
class ToggleSwitch;

class AlertBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int width = 320;
    static constexpr int margin = 26;
    static constexpr int spacing = 16;
    static constexpr int buttonSpacing = 8;
    static constexpr double messageSize = 16;
    static constexpr double informativeSize = 13;

    AlertBox(Theme& theme, const RoundedFont& font, const QString& message, const QString& informativeText,
             const QStringList& buttons, const QString& suppression, QWidget* parent = nullptr);

    // Shows the alert until it is answered.
    [[nodiscard]] Dialogs::Answer run();

    [[nodiscard]] ThemedLabel* message() const { return m_message; }
    [[nodiscard]] ThemedLabel* informativeText() const { return m_informative; }
    [[nodiscard]] const std::vector<QAbstractButton*>& buttons() const { return m_buttons; }
    [[nodiscard]] ToggleSwitch* suppression() const { return m_suppression; }   // null without one

private:
    void answer(int button);

    ThemedLabel* m_message;
    ThemedLabel* m_informative;
    std::vector<QAbstractButton*> m_buttons;
    ToggleSwitch* m_suppression = nullptr;
    std::optional<int> m_pressed;
};
