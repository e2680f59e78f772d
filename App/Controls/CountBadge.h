#pragma once

// A whole number in white on a small accent capsule, as a pill shows how many things wait. It
// takes no clicks: they reach whatever it sits on.

#include <QFont>
#include <QWidget>

class RoundedFont;
class Theme;

class CountBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr double fontSize = 10;
    static constexpr int sidePadding = 5;
    static constexpr int least = 16;   // the capsule is never narrower or lower

    CountBadge(Theme& theme, const RoundedFont& font, QWidget* parent = nullptr);

    [[nodiscard]] int count() const { return m_count; }
    // The number and what a screen reader says for it.
    void setCount(int count, const QString& accessibleName);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QFont m_font;
    int m_count = 0;
};
