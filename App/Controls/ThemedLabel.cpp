/*
 * Paints a text in a theme colour, either as a wrapped paragraph or as one line that may shrink
 * and then be cut. Layouts learn its needs from the size hints and heightForWidth(), so changes
 * that affect these call updateGeometry() as well as update(). flags() serves both measuring and
 * painting, so that both wrap alike.
 */
#include "App/Controls/ThemedLabel.h"

#include "App/Look/FittedFont.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ThemedLabel::ThemedLabel(Theme& theme, QString text, QFont font, ThemeColour colour, Wrap wrap, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_text(std::move(text)), m_colour(colour), m_wrap(wrap)
{
    setFont(font);
    // A paragraph grows as tall as its width makes it; a line keeps its one line's height.
    QSizePolicy policy(QSizePolicy::Preferred, m_wrap == Wrap::words ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    // Without this flag layouts would not ask heightForWidth() for the paragraph's height.
    policy.setHeightForWidth(m_wrap == Wrap::words);
    setSizePolicy(policy);
    setAccessibleName(m_text);
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void ThemedLabel::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    // The text is painted by hand, so assistive tools know it only through this name, which must
    // follow each change.
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void ThemedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    // Alignment changes no size hint, so a repaint is enough.
    update();
}

void ThemedLabel::setLeastScale(double share)
{
    m_leastScale = share;
    // The minimum width depends on the scale: below 1 a single line may be squeezed to nothing.
    updateGeometry();
    update();
}

int ThemedLabel::flags() const
{
    return static_cast<int>(m_alignment) | (m_wrap == Wrap::words ? Qt::TextWordWrap : 0);
}

QSize ThemedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 1, metrics.height()};
}

QSize ThemedLabel::minimumSizeHint() const
{
    // A wrapping paragraph may be as narrow as its longest word; a line keeps its whole width
    // unless it may shrink and be cut.
    if (m_wrap == Wrap::none)
        return m_leastScale < 1 ? QSize(0, sizeHint().height()) : sizeHint();
    const QFontMetrics metrics(font());
    int widest = 0;
    // Splits at spaces only; the added 1 matches the spare pixel in sizeHint(). Empty text gives a
    // width of 0.
    for (const QString& word : m_text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word) + 1);
    return {widest, metrics.height()};
}

int ThemedLabel::heightForWidth(int width) const
{
    // The rectangle is far taller than a label needs, so only the width shapes the text.
    return QFontMetrics(font()).boundingRect(QRect(0, 0, width, 100000), flags(), m_text).height();
}

void ThemedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_theme.colour(m_colour));
    if (m_wrap == Wrap::none && m_leastScale < 1) {
        // Shrinks the font first, down to the least scale; the text is then elided, measured in
        // that fitted font, if it is still too wide.
        const QFont fitted = fittedFont(font(), m_text, width(), m_leastScale);
        painter.setFont(fitted);
        // Keeps the horizontal alignment but always centres vertically, so a shrunken line sits in
        // the middle of its full-size height.
        painter.drawText(QRectF(rect()), (flags() & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(fitted).elidedText(m_text, Qt::ElideRight, width()));
        return;
    }
    painter.setFont(font());
    painter.drawText(rect(), flags(), m_text);
}
