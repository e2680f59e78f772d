#pragma once

// A line or paragraph of plain text in one font and one theme colour, resolved when painted.
// Text is never read as rich text: it may come from users.

#include "App/Look/Theme.h"

#include <QFont>
#include <QString>
#include <QWidget>

class ThemedLabel : public QWidget {
    Q_OBJECT
public:
    enum class Wrap { none, words };

    ThemedLabel(Theme& theme, QString text, QFont font, ThemeColour colour, Wrap wrap = Wrap::none, QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const { return m_text; }
    void setText(const QString& text);
    // Leading and top unless told; a centred paragraph centres each of its lines.
    void setAlignment(Qt::Alignment alignment);
    // A line too long for its width shrinks down to this share of its size, and past that is cut
    // with an ellipsis; 1, the default, keeps the size and asks for the whole width.
    void setLeastScale(double share);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return m_wrap == Wrap::words; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int flags() const;

    Theme& m_theme;
    QString m_text;
    ThemeColour m_colour;
    Wrap m_wrap;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    double m_leastScale = 1;
};
