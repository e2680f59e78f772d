#include "App/Controls/RoomRow.h"

#include "App/Controls/SymbolIcon.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr double symbolSize = 13;

}   // namespace

RoomRow::RoomRow(Theme& theme, const RoundedFont& font, const QString& symbol, const QString& title,
                 const std::optional<QString>& caption, QWidget* control, QWidget* parent)
    : QWidget(parent), m_bubble(new SymbolIcon(theme, symbol, {symbolSize, QFont::DemiBold, Theme::berry, Theme::wash}, QSize(bubble, bubble), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(m_bubble, 0, Qt::AlignVCenter);

    // Centred on the bubble by stretches rather than by alignment, which would hold a wrapped
    // caption to the height of one line.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    texts->addStretch();
    m_title = new ThemedLabel(theme, title, font.font(14, QFont::Medium), Theme::ink);
    texts->addWidget(m_title);
    if (caption) {
        m_caption = new ThemedLabel(theme, *caption, font.font(12, QFont::Normal), Theme::inkSoft, ThemedLabel::Wrap::words);
        texts->addWidget(m_caption);
    }
    texts->addStretch();
    row->addLayout(texts, 1);
    // The texts take what width is left over; the spacer keeps its least width between them and
    // the control, with the row's spacing on either side of it as between any two elements.
    if (control) {
        row->addSpacing(controlGap);
        row->addWidget(control, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}
