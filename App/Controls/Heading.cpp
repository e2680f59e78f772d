/*
 * Stacks two centred labels without margins, whose texts can be replaced later without rebuilding
 * the widget.
 */
#include "App/Controls/Heading.h"

#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"

#include <QVBoxLayout>

Heading::Heading(Theme& theme, const RoundedFont& font, const QString& title, const QString& caption, QWidget* parent)
    : QWidget(parent),
      m_title(new ThemedLabel(theme, title, font.font(titleSize, QFont::Bold), Theme::ink)),
      m_caption(new ThemedLabel(theme, caption, font.font(captionSize, QFont::Normal), Theme::inkSoft, ThemedLabel::Wrap::words))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // This centres the lines inside the label; the alignment given to addWidget() places the label
    // itself in the column.
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_caption);   // the whole width, so that its lines wrap there and centre in it
    // Minimum lets a layout make the heading taller but not squeeze it below its hint, which would
    // cut the caption.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void Heading::setTexts(const QString& title, const QString& caption)
{
    m_title->setText(title);
    m_caption->setText(caption);
}
