#pragma once

// A username's first letter on a wash-filled circle: the picture of a person row, and of a
// leaderboard row without a pet picture. Decorative: hidden from accessibility.

#include "App/Look/Theme.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class RoundedFont;

class LetterAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr double letterScale = 0.45;   // of the diameter

    LetterAvatar(Theme& theme, const RoundedFont& font, std::optional<QString> name, int size, QWidget* parent = nullptr);

    [[nodiscard]] const QString& initial() const { return m_initial; }
    // 1, or 0.6 for a faded row.
    void setOpacity(double opacity);

    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QFont m_font;
    QString m_initial;
    int m_size;
    double m_opacity = 1;
};
