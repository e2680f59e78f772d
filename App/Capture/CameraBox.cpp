/*
 * Paints the capture model's state in layers and animates the changes between states. Signals from
 * the model and its camera update a few members and start or stop animations; each animation step
 * only schedules a repaint, and paintEvent reads the current values to draw the whole picture
 * afresh. Everything is laid out within box(), which is computed anew from the model's aspect and
 * the widget's size.
 */
#include "App/Capture/CameraBox.h"

#include "App/Capture/HandGuideOverlay.h"
#include "App/Controls/Spinner.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Look/WarmShadow.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPauseAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Makes an animation without starting it. The owner is its parent and is repainted on each value
// change.
QVariantAnimation* animation(QWidget* owner, double from, double to, int ms, QEasingCurve::Type easing)
{
    auto* a = new QVariantAnimation(owner);
    a->setStartValue(from);
    a->setEndValue(to);
    a->setDuration(ms);
    a->setEasingCurve(easing);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner, qOverload<>(&QWidget::update));
    return a;
}

// An animation that is not running counts as finished, so a state that was never animated is drawn
// at its end value.
double progress(const QVariantAnimation* a)
{
    return a->state() == QAbstractAnimation::Running ? a->currentValue().toDouble() : a->endValue().toDouble();
}

}   // namespace

CameraBox::CameraBox(HandCaptureModel& model, Theme& theme, const RoundedFont& font, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_theme(theme),
      m_font(font),
      // A spring that settles in about the time given, with a small overshoot.
      m_enter(animation(this, 0, 1, countdownMs, QEasingCurve::OutBack)),
      m_leave(animation(this, 0, 1, countdownMs, QEasingCurve::OutCubic)),
      m_side(animation(this, 0, 1, HandGuideOverlay::sideAnimationMs, QEasingCurve::OutCubic)),
      m_spin(animation(this, 0, 360, Spinner::turnMs, QEasingCurve::Linear)),
      m_flashing(new QSequentialAnimationGroup(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    addWarmShadow(*this, 0.15, 10, 4);
    // Loops until stop() is called.
    m_spin->setLoopCount(-1);

    QVariantAnimation* rise = animation(this, 0, flashOpacity, flashRiseMs, QEasingCurve::OutCubic);
    QVariantAnimation* fade = animation(this, flashOpacity, 0, flashFadeMs, QEasingCurve::OutCubic);
    for (QVariantAnimation* a : {rise, fade})
        connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { m_flash = v.toDouble(); });
    // The group takes ownership of both parts. The fade ends at 0, which leaves m_flash at 0 and
    // the white layer undrawn.
    m_flashing->addAnimation(rise);
    m_flashing->addPause(flashHoldMs);
    m_flashing->addAnimation(fade);

    connect(&model.camera(), &HandCamera::previewed, this, [this](const QImage& frame) {
        m_preview = frame;
        update();
    });
    connect(&model, &HandCaptureModel::countdownChanged, this, &CameraBox::countdownChanged);
    connect(&model, &HandCaptureModel::poseChanged, this, &CameraBox::poseChanged);
    connect(&model, &HandCaptureModel::stageChanged, this, &CameraBox::stageChanged);
    connect(&model, &HandCaptureModel::adviceChanged, this, qOverload<>(&QWidget::update));
    connect(&model, &HandCaptureModel::aspectChanged, this, qOverload<>(&QWidget::update));
    connect(&model, &HandCaptureModel::flashed, m_flashing, [this] { m_flashing->start(); });
    connect(&theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));

    // The starting number and side are taken over without animation. With equal start and end
    // values, progress(m_side) gives the right side at once.
    m_number = model.countdown();
    m_onLeft = HandGuideOverlay::onLeft(model.pose(), box().size());
    m_side->setStartValue(m_onLeft ? 1.0 : 0.0);
    m_side->setEndValue(m_onLeft ? 1.0 : 0.0);
    // Starts the spinner if the model is already processing when the box is made.
    stageChanged();
}

// Fits by width first, then by height if that is too tall. With an aspect of 4:3 in a space of 800
// by 500, the width gives 800 by 600, so the box becomes about 667 by 500 with about 67 free on
// either side. The aspect must not be zero.
QRectF CameraBox::box() const
{
    const double aspect = m_model.aspect();
    const QSizeF space = size();
    QSizeF fitted(space.width(), space.width() / aspect);
    if (fitted.height() > space.height())
        fitted = QSizeF(space.height() * aspect, space.height());
    return {QPointF((space.width() - fitted.width()) / 2, (space.height() - fitted.height()) / 2), fitted};
}

void CameraBox::countdownChanged()
{
    const std::optional<int> next = m_model.countdown();
    if (next == m_number)
        return;
    // From 3 to 2, the 3 leaves while the 2 enters. The first number has none to replace, and
    // after the last one only the leaving animation runs. m_leaving keeps its value afterwards,
    // which is why paintEvent also checks that m_leave is running.
    m_leaving = m_number;
    m_number = next;
    if (m_leaving)
        m_leave->start();
    if (m_number)
        m_enter->start();
    update();
}

void CameraBox::poseChanged()
{
    const bool onLeft = HandGuideOverlay::onLeft(m_model.pose(), box().size());
    if (onLeft != m_onLeft) {
        m_onLeft = onLeft;
        // Read before stop(), because progress() reports the end value once the animation is
        // stopped. A turn at 0.4 thus goes back from 0.4 instead of jumping.
        const double from = progress(m_side);
        m_side->stop();
        m_side->setStartValue(from);
        m_side->setEndValue(onLeft ? 1.0 : 0.0);
        m_side->start();
    }
    update();
}

void CameraBox::stageChanged()
{
    if (m_model.stage().kind == HandCaptureModel::Stage::Kind::processing)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void CameraBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = this->box();
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    // Set before any layer is drawn, so the rounded corners cut them all. The black fill shows
    // until the first frame arrives.
    painter.setClipPath(clip);
    painter.fillRect(box, Qt::black);
    paintPreview(painter, box);

    painter.save();
    // The overlay is given only a size, so the origin moves to the box's corner.
    painter.translate(box.topLeft());
    HandGuideOverlay::paint(painter, box.size(), m_model.pose(), m_model.advice() == HandGuide::Advice::ready, progress(m_side), m_theme);
    painter.restore();

    if (m_leaving && m_leave->state() == QAbstractAnimation::Running) {
        // Grows and fades together: at p = 0.5 the scale is 1.3 and the opacity 0.5.
        const double p = m_leave->currentValue().toDouble();
        paintNumber(painter, box, *m_leaving, 1 + (countdownGrowth - 1) * p, 1 - p);
    }
    if (m_number) {
        // The easing overshoots 1, so at p = 1.1 the scale dips to 0.94 before settling at 1. The
        // opacity has to be clamped for the same reason.
        const double p = progress(m_enter);
        paintNumber(painter, box, *m_number, countdownGrowth + (1 - countdownGrowth) * p, std::clamp(p, 0.0, 1.0));
    }
    if (m_model.stage().kind == HandCaptureModel::Stage::Kind::processing)
        paintVeil(painter, box);
    if (m_flash > 0)
        painter.fillRect(box, QColor::fromRgbF(1, 1, 1, static_cast<float>(m_flash)));
}

void CameraBox::paintPreview(QPainter& painter, const QRectF& box) const
{
    if (m_preview.isNull())
        return;
    // Filling the box with the frame's aspect kept; what overflows is cropped by the clip.
    const double scale = std::max(box.width() / m_preview.width(), box.height() / m_preview.height());
    // The larger ratio wins. A 1280 by 720 frame in a 400 by 300 box is scaled by 300 / 720 to
    // about 533 by 300, losing about 67 on each side.
    const QSizeF drawn(m_preview.width() * scale, m_preview.height() * scale);
    painter.save();
    // Mirrored about the box's centre line, so the user sees themselves as in a mirror.
    painter.translate(box.center());
    painter.scale(-1, 1);
    painter.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), m_preview);
    painter.restore();
}

void CameraBox::paintNumber(QPainter& painter, const QRectF& box, int number, double scale, double opacity) const
{
    QPainterPath text;
    const QFont font = m_font.font(countdownSize, QFont::Black);
    text.addText(0, 0, font, QString::number(number));
    const QRectF bounds = text.boundingRect();
    painter.save();
    painter.setOpacity(opacity);
    // The transforms act on the figure in reverse order: its outline is centred on the origin,
    // scaled there, then moved to the box's centre, so it grows about its own middle.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    // A black shadow of 40 % about 8 points wide round the white figure.
    for (const double spread : {16.0, 10.0, 5.0})
        painter.strokePath(text, QPen(QColor::fromRgbF(0, 0, 0, 0.4f / 3), spread, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Filled last, to cover the inner half of the strokes. The widest pen of 16 therefore shows 8
    // points outside the figure before scaling.
    painter.fillPath(text, Qt::white);
    painter.restore();
}

void CameraBox::paintVeil(QPainter& painter, const QRectF& box) const
{
    painter.fillRect(box, QColor::fromRgbF(0, 0, 0, static_cast<float>(veilOpacity)));
    const QFont font = m_font.font(14, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    constexpr double spinnerScale = 2;   // the large spinner
    constexpr double spacing = 10;
    // The layout uses the scaled side because the spinner is painted under a scaled painter.
    // Spinner, gap and text line are centred as one column.
    const double spinnerSide = Spinner::side * spinnerScale;
    const double height = spinnerSide + spacing + metrics.height();
    const double top = box.center().y() - height / 2;

    painter.save();
    // The arc is drawn about the origin, so the origin goes to the spinner's centre before
    // scaling.
    painter.translate(box.center().x(), top + spinnerSide / 2);
    painter.scale(spinnerScale, spinnerScale);
    Spinner::paintArc(painter, {0, 0}, progress(m_spin), Qt::white);
    painter.restore();

    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(box.left(), top + spinnerSide + spacing, box.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     drawingText);
}
