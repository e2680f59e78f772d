#pragma once

// A settings row: a symbol in a round bubble, a title with an optional caption that wraps over as
// many lines as it needs, and a control at the trailing edge.

#include "App/Look/Theme.h"

#include <QString>
#include <QWidget>

#include <optional>

class RoundedFont;
class ThemedLabel;

class RoomRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 12;
    static constexpr int bubble = 30;
    static constexpr int textSpacing = 2;
    static constexpr int controlGap = 8;   // the spacer's least width between the texts and the control

    // Takes ownership of control, which may be null for a row without one.
    RoomRow(Theme& theme, const RoundedFont& font, const QString& symbol, const QString& title,
            const std::optional<QString>& caption, QWidget* control, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* bubbleWidget() const { return m_bubble; }
    [[nodiscard]] ThemedLabel* title() const { return m_title; }
    [[nodiscard]] ThemedLabel* caption() const { return m_caption; }

private:
    QWidget* m_bubble;
    ThemedLabel* m_title;
    ThemedLabel* m_caption = nullptr;
};
