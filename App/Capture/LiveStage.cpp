/*
 * Lays the camera box over a line of advice and paints that line itself. The text and its colour
 * are taken from the model at each paint, so the model's and the theme's signals need only ask for
 * a repaint. A change of advice also restarts the fade, whose steps repaint the widget until the
 * text is fully opaque.
 */
#include "App/Capture/LiveStage.h"

#include "App/Capture/CameraBox.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int maxLines = 2;

// The lines text breaks into at a width, in a font.
int lineCount(const QString& text, const QFont& font, double width)
{
    // Each line needs its width before the next is created, because the width decides where the
    // next one starts. createLine gives an invalid line once the text is used up, which ends the
    // loop.
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (layout.createLine().isValid()) {
        layout.lineAt(lines).setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

}   // namespace

LiveStage::LiveStage(HandCaptureModel& model, Theme& theme, const RoundedFont& font, QWidget* parent)
    : QWidget(parent), m_model(model), m_theme(theme), m_font(font), m_box(new CameraBox(model, theme, font, this)), m_fade(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(adviceFadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&model, &HandCaptureModel::adviceChanged, m_fade, [this] { m_fade->start(); });
    connect(&model, &HandCaptureModel::stageChanged, this, qOverload<>(&QWidget::update));
    connect(&theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QString LiveStage::adviceText() const
{
    if (m_model.stage().kind == HandCaptureModel::Stage::Kind::processing)
        return processingText;
    return HandGuide::message(m_model.advice());
}

QRect LiveStage::adviceRect() const
{
    return {0, height() - adviceHeight, width(), adviceHeight};
}

void LiveStage::resizeEvent(QResizeEvent*)
{
    // The advice keeps its 52 and the gap its 14, so a stage 400 high leaves the box 334; below 66
    // the box gets no height rather than a negative one.
    m_box->setGeometry(0, 0, width(), std::max(0, height() - adviceHeight - spacing));
}

void LiveStage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString text = adviceText();
    const QRectF area = adviceRect();
    // The largest size down to leastScale at which the advice fits its lines; below that it is cut.
    QFont font = m_font.font(adviceSize, QFont::DemiBold);
    // Tries 20, 19.5 and so on down to 16; the small tolerance keeps rounding from skipping the
    // last size. If none fits, font stays at the smallest one tried.
    for (double size = adviceSize; size >= adviceSize * leastScale - 1e-9; size -= 0.5) {
        font = m_font.font(size, QFont::DemiBold);
        if (lineCount(text, font, area.width()) <= maxLines)
            break;
    }
    const QFontMetricsF metrics(font);
    const bool ready = m_model.advice() == HandGuide::Advice::ready;
    // Only a running fade dims the text, so it is drawn in full before the first change of advice.
    // Half way through the eased value, the opacity is 0.3 + 0.35 = 0.65.
    const double fade = m_fade->state() == QAbstractAnimation::Running ? m_fade->currentValue().toDouble() : 1.0;
    painter.setOpacity(0.3 + 0.7 * fade);
    painter.setPen(m_theme.colour(ready ? Theme::mint : Theme::ink));
    painter.setFont(font);
    // The text is cut to the width of both lines together, since it still wraps when drawn.
    const QString shown = lineCount(text, font, area.width()) <= maxLines ? text : metrics.elidedText(text, Qt::ElideRight, area.width() * maxLines);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, shown);
}
