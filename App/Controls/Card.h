#pragma once

// A rounded surface-coloured card holding one content widget under an optional title; it takes the
// full width offered, its content aligned to the leading edge. Its soft shadow falls outside it.

#include "App/Look/Theme.h"

#include <QString>
#include <QWidget>

#include <optional>

class RoundedFont;
class ThemedLabel;

class Card : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 16;
    static constexpr int spacing = 12;
    static constexpr double radius = 18;

    // Takes ownership of content.
    Card(Theme& theme, const RoundedFont& font, std::optional<QString> title, QWidget* content, QWidget* parent = nullptr);

    [[nodiscard]] ThemedLabel* title() const { return m_title; }
    [[nodiscard]] QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    ThemedLabel* m_title = nullptr;
    QWidget* m_content;
};
