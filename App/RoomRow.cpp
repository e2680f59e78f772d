#include "App/RoomRow.h"

#include "App/RoundedFont.h"
#include "App/Symbols.h"
#include "App/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr double symbolSize = 13;

// The row's symbol in the accent colour on a wash-coloured circle.
class SymbolBubble : public QWidget {
public:
    SymbolBubble(Theme& theme, const QString& symbol, QWidget* parent) : QWidget(parent), m_theme(theme), m_symbol(Symbols::named(symbol))
    {
        setFixedSize(RoomRow::bubble, RoomRow::bubble);
        connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.colour(Theme::wash));
        painter.drawEllipse(QRectF(rect()));
        if (!m_symbol)
            return;
        const QSizeF box = m_symbol->size * symbolSize;
        painter.translate((width() - box.width()) / 2, (height() - box.height()) / 2);
        painter.scale(symbolSize, symbolSize);
        // Semibold: a little heavier than the plain drawing.
        painter.setPen(QPen(m_theme.colour(Theme::berry), 0.03, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(m_theme.colour(Theme::berry));
        painter.drawPath(m_symbol->path);
    }

private:
    Theme& m_theme;
    std::optional<Symbol> m_symbol;
};

}   // namespace

RoomRow::RoomRow(Theme& theme, const RoundedFont& font, const QString& symbol, const QString& title,
                 const std::optional<QString>& caption, QWidget* control, QWidget* parent)
    : QWidget(parent), m_bubble(new SymbolBubble(theme, symbol, this))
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
