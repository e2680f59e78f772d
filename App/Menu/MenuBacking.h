#pragma once

// A background painted across the whole widget: the menu header's wash-to-paper fade, or the
// footer's line along its top.

#include "App/Look/Theme.h"

#include <QWidget>

class MenuBacking : public QWidget {
    Q_OBJECT
public:
    enum class Kind { fade, topLine };
    MenuBacking(Theme& theme, Kind kind, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    Kind m_kind;
};
