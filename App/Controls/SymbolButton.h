#pragma once

// A plain button that is only a symbol, centred in a square it fills with its click area; dimmed
// while pressed or disabled.

#include "App/Look/Symbols.h"
#include "App/Look/Theme.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(Theme& theme, const QString& name, int side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    std::optional<Symbol> m_symbol;
};
