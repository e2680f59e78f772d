/*
 * Gathers the guide's live state and hands it to the page as one complete content. Signals of the
 * model, its sensor and the settings all end in the same refresh, which reads every value again
 * instead of passing changes on. The pointer button only writes the preference; the page is
 * refreshed from the settings' changed signal.
 */
#include "App/Guide/PettingGuide.h"

#include "App/Guide/PettingGuideView.h"
#include "App/Pet/PetModel.h"
#include "Kit/Preferences.h"
#include "Kit/Sensor/LightSensor.h"
#include "Platform/Defaults/Defaults.h"

#include <QVBoxLayout>

PettingGuide::PettingGuide(Theme& theme, const RoundedFont& font, PetView::Services services, std::function<void()> done, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    Platform::Defaults& defaults = m_services.defaults;
    m_page = new PettingGuideView(
        theme, font, new PetView(m_services, previewHeight, PetView::Use::preview),
        [&defaults] { defaults.setBoolean(Preferences::pointerPettingKey, true); }, std::move(done), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    PetModel& model = m_services.model;
    LightSensor& sensor = model.sensor();
    // Petting counts from a change of activity while the guide shows, not from how it began.
    connect(&model, &PetModel::activityChanged, this, [this, &model] {
        // The flag is set once and not cleared here, so the thanks outlast the petted activity and
        // a second petting adds no refresh.
        if (model.activity() == Mood::Activity::petted && !m_petted) {
            m_petted = true;
            refresh();
        }
    });
    connect(&model, &PetModel::spriteChanged, this, &PettingGuide::refresh);
    connect(&sensor, &LightSensor::statusChanged, this, &PettingGuide::refresh);
    connect(&sensor, &LightSensor::luxChanged, this, &PettingGuide::refresh);
    connect(&sensor, &LightSensor::roomChanged, this, &PettingGuide::refresh);
    connect(&defaults, &Platform::Defaults::changed, this, &PettingGuide::refresh);
    refresh();
}

void PettingGuide::refresh()
{
    const PetModel& model = m_services.model;
    const LightSensor& sensor = model.sensor();
    // Filled by position: lux and room are both doubles, so swapping them would still compile.
    m_page->show({model.sprite().name, sensor.status(), sensor.lux(), sensor.room(), m_petted,
                  m_services.defaults.boolean(Preferences::pointerPettingKey)});
}
