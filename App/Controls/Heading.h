#pragma once

// A window's title over its caption, both centred; the caption wraps onto as many lines as the
// width needs and is never cut. It only displays.

#include "App/Look/Theme.h"

#include <QString>
#include <QWidget>

class RoundedFont;
class ThemedLabel;

class Heading : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 6;
    static constexpr double titleSize = 22;
    static constexpr double captionSize = 13;

    Heading(Theme& theme, const RoundedFont& font, const QString& title, const QString& caption, QWidget* parent = nullptr);

    [[nodiscard]] ThemedLabel* title() const { return m_title; }
    [[nodiscard]] ThemedLabel* caption() const { return m_caption; }
    void setTexts(const QString& title, const QString& caption);

private:
    ThemedLabel* m_title;
    ThemedLabel* m_caption;
};
