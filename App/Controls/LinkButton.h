#pragma once

// A small plain text button in the accent colour, for a second, quieter way out. It is dimmed,
// and ignores clicks, whenever it or anything around it is disabled.

#include "App/Look/Theme.h"

#include <QAbstractButton>
#include <QString>

#include <functional>

class RoundedFont;

class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double size = 12;
    static constexpr double disabledOpacity = 0.45;

    LinkButton(Theme& theme, const RoundedFont& font, const QString& title, std::function<void()> action, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    std::function<void()> m_action;
};
