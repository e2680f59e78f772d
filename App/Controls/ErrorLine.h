#pragma once

// A failure's message under the controls that caused it: a speech-bubble mark and the text in the
// alarm colour, wrapped over as many lines as it needs; hidden while there is no message.

#include <QString>
#include <QWidget>

#include <optional>

class RoundedFont;
class Theme;
class ThemedLabel;

class ErrorLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 6;

    ErrorLine(Theme& theme, const RoundedFont& font, QWidget* parent = nullptr);

    // Shows the message, or hides the line for none.
    void present(const std::optional<QString>& message);
    [[nodiscard]] ThemedLabel* text() const { return m_text; }

private:
    ThemedLabel* m_text;
};
