#include "App/Drawing/PetView.h"

#include "App/Drawing/Canvas.h"
#include "App/Pet/PetModel.h"
#include "Kit/Clock.h"
#include "Kit/Preferences.h"
#include "Platform/Defaults/Defaults.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

PetView::PetView(Services services, double petHeight, Use use, QWidget* parent)
    : QWidget(parent), m_services(services), m_petHeight(petHeight), m_use(use), m_timeline(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);

    const PetModel& model = m_services.model;
    m_timeline->setSingleShot(true);
    // Precise: a step that comes a few milliseconds early finds the frame it was planned for not
    // yet changed, and shows it one interval late.
    m_timeline->setTimerType(Qt::PreciseTimer);
    connect(m_timeline, &QTimer::timeout, this, &PetView::step);
    // The tick moves hearts and bursts on without a signal of their own.
    connect(&model, &PetModel::drawingUpdated, this, [this] {
        const PetModel& model = m_services.model;
        if (model.floaters() != m_plannedFloaters || (m_use == Use::panel && model.xpBursts() != m_plannedBursts))
            step();
    });
    // Each change of what the body looks like re-evaluates the pre-rendered body; every change repaints.
    for (auto signal : {&PetModel::spriteChanged, &PetModel::happinessChanged})
        connect(&model, signal, this, &PetView::evaluate);
    for (auto signal : {&PetModel::handChanged, &PetModel::activityChanged})
        connect(&model, signal, this, qOverload<>(&QWidget::update));
    for (auto signal : {&PetModel::drawRateChanged, &PetModel::petShownChanged})
        connect(&model, signal, this, &PetView::retime);
    connect(&m_services.defaults, &Platform::Defaults::changed, this, qOverload<>(&QWidget::update));
    evaluate();
    retime();
}

PetView::~PetView()
{
    if (m_counted)
        m_services.model.setPreviewShown(false);
}

// The model keeps its tick brisk while a preview shows the pet, even with the panel hidden.
void PetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_use == Use::preview && !m_counted) {
        m_counted = true;
        m_services.model.setPreviewShown(true);
    }
}

void PetView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_counted) {
        m_counted = false;
        m_services.model.setPreviewShown(false);
    }
}

bool PetView::isAnimating() const
{
    return m_running;
}

int PetView::frameInterval() const
{
    return m_interval;
}

void PetView::evaluate()
{
    const PetModel& model = m_services.model;
    m_body = m_services.bodies.image(model.sprite(), m_petHeight, model.gloom());
    update();
}

void PetView::retime()
{
    const PetModel& model = m_services.model;
    const DrawRate rate = model.drawRate();
    m_running = !(rate == DrawRate::stopped || (m_use == Use::panel && !model.petShown()));
    m_interval = static_cast<int>(std::lround(rate.interval() * 1000));
    if (!m_running)
        m_timeline->stop();
    update();
}

PetView::State PetView::state() const
{
    const PetModel& model = m_services.model;
    return {model.sprite(), model.activity(), model.activitySince(), model.gloom(), model.hand(),
            Preferences::still(m_services.defaults)};
}

const XPBursts& PetView::bursts() const
{
    static const XPBursts none;
    return m_use == Use::preview ? none : m_services.model.xpBursts();
}

// A step of the timeline: what would be painted now, against what was painted last.
void PetView::step()
{
    if (!m_running)
        return;
    if (!m_painted) {
        update();
        return;
    }
    const PetDrawing::Footprint next = footprint(m_services.clock.now().seconds);
    if (next.marks == m_painted->marks) {
        plan();
        return;
    }
    // Two points more on every side: the smoothing of transformed pictures, and the few
    // milliseconds the pet moves on before the paint.
    const QRect dirty = (next.extent | m_painted->extent).toAlignedRect().adjusted(-2, -2, 2, 2) & rect();
    if (dirty.isEmpty()) {
        // Nothing of either frame on the widget: no paint comes to plan the next step.
        m_painted = next;
        plan();
        return;
    }
    update(dirty);
}

// The steps of the draw rate from now on are evaluated ahead, and the timeline wakes at the first
// whose frame differs from the one painted: the frames and their times are those of stepping
// through every one, without the wake-ups in between. Whatever changes the inputs of a frame in
// the meantime (the model's signals, the tick's hearts and bursts) steps again at once.
void PetView::plan()
{
    if (!m_running)
        return;
    const PetModel& model = m_services.model;
    m_plannedFloaters = model.floaters();
    m_plannedBursts = model.xpBursts();
    const double now = m_services.clock.now().seconds;
    const int steps = std::max(1, static_cast<int>(lookAhead * 1000 / std::max(1, m_interval)));
    int k = 1;
    if (m_painted)
        while (k < steps && footprint(now + k * m_interval / 1000.0).marks == m_painted->marks)
            ++k;
    m_timeline->start(k * m_interval);
}

PetDrawing::Footprint PetView::footprint(double time) const
{
    return PetDrawing::footprint(size(), time, state(), m_services.model.floaters(), bursts(), m_petHeight, devicePixelRatioF());
}

void PetView::drawFrame(QPainter& painter, double time) const
{
    const State now = state();
    PetDrawing::Pictures pictures{m_services.sprites, m_services.hands};
    PetDrawing::draw(painter, size(), time, now, m_services.model.floaters(), bursts(), m_petHeight, m_body, pictures);
}

void PetView::paintEvent(QPaintEvent* /*event*/)
{
    const double time = m_services.clock.now().seconds;
    const double scale = devicePixelRatioF();
    m_painted = footprint(time);
    ++m_paintedFrames;
    plan();
    QPainter painter(this);
    if (!onFrame) {
        drawFrame(painter, time);
        return;
    }
    const QImage frame = render(scale, time);
    PetDrawing::drawImageInStrips(painter, QRectF(QPointF(0, 0), QSizeF(frame.size()) / scale), frame);
    onFrame(frame);
}

QImage PetView::render(double scale) const
{
    return render(scale, m_services.clock.now().seconds);
}

QImage PetView::render(double scale, double time) const
{
    QImage image = PetDrawing::canvas(size(), scale);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    drawFrame(painter, time);
    return image;
}
