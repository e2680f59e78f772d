#pragma once

// The card the capture window shows for a stage without a camera picture: a symbol in a bubble,
// a title, a caption that wraps as it needs and the stage's buttons, centred on the surface.

#include "App/Look/Theme.h"

#include <QString>
#include <QWidget>

#include <vector>

class RoundedFont;
class ThemedLabel;

class Stage : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 12;
    static constexpr int captionWidth = 340;   // at most
    static constexpr double radius = 18;

    // Takes ownership of the actions, shown in a row under the caption.
    Stage(Theme& theme, const RoundedFont& font, const QString& symbol, const QString& title, const QString& caption,
          const std::vector<QWidget*>& actions, QWidget* parent = nullptr);

    [[nodiscard]] ThemedLabel& title() const { return *m_title; }
    [[nodiscard]] ThemedLabel& caption() const { return *m_caption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    ThemedLabel* m_title;
    ThemedLabel* m_caption;
};
