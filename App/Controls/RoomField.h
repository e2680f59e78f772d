#pragma once

// A framed text field: the content (a line edit, or a row holding one) drawn without a frame of
// its own on a rounded surface, with a border that turns to the accent while the caller says the
// field inside has the keyboard focus.

#include "App/Look/Theme.h"

#include <QWidget>

class QVariantAnimation;
class RoundedFont;

class RoomField : public QWidget {
    Q_OBJECT
public:
    static constexpr int paddingX = 14;
    static constexpr int paddingY = 11;
    static constexpr double radius = 12;
    static constexpr double textSize = 15;
    static constexpr double lineWidth = 1;
    static constexpr double focusWidth = 1.5;
    static constexpr int focusAnimationMs = 150;

    // Takes ownership of content.
    RoomField(Theme& theme, const RoundedFont& font, QWidget* content, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] bool isFocused() const { return m_focused; }
    // Eases the border to its new colour and width.
    void setFocused(bool focused);
    // How far the border has gone from the line (0) to the accent (1).
    [[nodiscard]] double focusShare() const { return m_share; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void styleContent();

    Theme& m_theme;
    QWidget* m_content;
    bool m_focused = false;
    double m_share = 0;
    QVariantAnimation* m_animation;
};
