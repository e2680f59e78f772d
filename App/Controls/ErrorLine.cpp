/*
 * Keeps the mark and a wrapping label in one row that starts hidden and is shown or hidden as a
 * whole by present().
 */
#include "App/Controls/ErrorLine.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/SymbolIcon.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"

ErrorLine::ErrorLine(Theme& theme, const RoundedFont& font, QWidget* parent)
    : QWidget(parent), m_text(new ThemedLabel(theme, QString(), font.font(12, QFont::Medium), Theme::alarm, ThemedLabel::Wrap::words))
{
    auto* row = BoxLayout::row(this, spacing);
    row->addWidget(new SymbolIcon(theme, QStringLiteral("exclamationmark.bubble.fill"), {12, QFont::Medium, Theme::alarm}, QSize(14, 14)), 0,
                   Qt::AlignTop);
    row->addWidget(m_text, 1);
    hide();
}

void ErrorLine::present(const std::optional<QString>& message)
{
    // Without a message the label keeps its old text, unseen until the next message replaces it.
    if (message)
        m_text->setText(*message);
    setVisible(message.has_value());
}
