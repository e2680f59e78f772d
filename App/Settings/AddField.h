#pragma once

// The Friends tab's username field: "@" before a frameless line edit, on a paper-filled capsule
// outlined in the line colour.

#include "App/Look/Theme.h"

#include <QWidget>

class QLineEdit;
class RoundedFont;

class AddField : public QWidget {
    Q_OBJECT
public:
    static constexpr int paddingX = 12;
    static constexpr int paddingY = 7;
    static constexpr int spacing = 1;
    static constexpr double lineWidth = 1;

    AddField(Theme& theme, const RoundedFont& font, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* edit() const { return m_edit; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void style();

    Theme& m_theme;
    QLineEdit* m_edit;
};
