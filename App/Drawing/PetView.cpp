#include "App/Drawing/PetView.h"

#include "App/Drawing/Canvas.h"
#include "App/Pet/PetModel.h"
#include "Kit/Clock.h"
#include "Kit/Preferences.h"
#include "Platform/Defaults/Defaults.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

PetView::PetView(Services services, double petHeight, Use use, QWidget* parent)
    : QWidget(parent), m_services(services), m_petHeight(petHeight), m_use(use), m_timeline(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);

    const PetModel& model = m_services.model;
    connect(m_timeline, &QTimer::timeout, this, &PetView::step);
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
    return m_timeline->isActive();
}

int PetView::frameInterval() const
{
    return m_timeline->interval();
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
    const bool paused = rate == DrawRate::stopped || (m_use == Use::panel && !model.petShown());
    if (paused) {
        m_timeline->stop();
    } else {
        m_timeline->setInterval(static_cast<int>(std::lround(rate.interval() * 1000)));
        if (!m_timeline->isActive())
            m_timeline->start();
    }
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

// A timeline step: what would be painted now, against what was painted last.
void PetView::step()
{
    const PetDrawing::Footprint next = PetDrawing::footprint(size(), m_services.clock.now().seconds, state(),
                                                             m_services.model.floaters(), bursts(), m_petHeight,
                                                             devicePixelRatioF());
    if (!m_painted) {
        update();
        return;
    }
    if (next.marks == m_painted->marks)
        return;
    // Two points more on every side: the smoothing of transformed pictures, and the few
    // milliseconds the pet moves on before the paint.
    update((next.extent | m_painted->extent).toAlignedRect().adjusted(-2, -2, 2, 2) & rect());
}

void PetView::drawFrame(QPainter& painter, double time, const QRect& deviceRect, double scale) const
{
    const State now = state();
    PetDrawing::Pictures pictures{m_services.sprites, m_services.hands};
    PetDrawing::inStrips(painter, deviceRect, scale, [&] {
        PetDrawing::draw(painter, size(), time, now, m_services.model.floaters(), bursts(), m_petHeight, m_body, pictures);
    });
}

void PetView::paintEvent(QPaintEvent* event)
{
    const double time = m_services.clock.now().seconds;
    const double scale = devicePixelRatioF();
    m_painted = PetDrawing::footprint(size(), time, state(), m_services.model.floaters(), bursts(), m_petHeight, scale);
    ++m_paintedFrames;
    QPainter painter(this);
    if (!onFrame) {
        const QRectF area = event->rect();
        drawFrame(painter, time, QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect(), scale);
        return;
    }
    const QImage frame = render(scale, time);
    painter.drawImage(QPointF(0, 0), frame);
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
    drawFrame(painter, time, image.rect(), scale);
    return image;
}
