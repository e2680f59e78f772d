/*
 * Builds the card's child widgets once in the constructor and fills them in one method, refresh(),
 * which rereads the model, the store, the sync and the defaults in full. The signals connected to
 * it carry no data into the card, so the order in which they arrive does not matter. A theme
 * change takes another path: it repaints the card, whose gradient reads its colours at paint time.
 */
#include "App/Settings/PetHero.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/LevelBar.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Look/WarmShadow.h"
#include "App/Menu/MenuContent.h"
#include "App/Menu/MoodHearts.h"
#include "App/Menu/PreviewStage.h"
#include "App/Pet/PetModel.h"
#include "Kit/Cloud/PetSync.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/Preferences.h"
#include "Platform/Defaults/Defaults.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

int PetHero::filledHearts(double happiness)
{
    return menuFilledHearts(happiness);
}

std::optional<Level> PetHero::level(const PetStore& store, const PetSync& sync, const Platform::Defaults& defaults)
{
    // The preference may name a pet the store does not have. The lookup then gives none, and the
    // sync is asked with none in place of the stale identifier.
    const std::optional<Pet> shown = store.pet(Preferences::activePet(defaults));
    return sync.level(shown ? std::optional(shown->id) : std::nullopt);
}

PetHero::PetHero(Services services, QWidget* parent) : QWidget(parent), m_services(services)
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    auto* layout = BoxLayout::row(this, spacing, {0, 0, trailingPadding, 0});

    m_stage = new PreviewStage(theme, pictureSize, groundSize, groundLift);
    m_pet = new PetView(m_services.pet, petHeight, PetView::Use::preview, m_stage);
    // The pet view is a child of the stage but is not put in a layout, so its geometry is set by
    // hand.
    m_pet->setGeometry(m_stage->rect());
    layout->addWidget(m_stage, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    // This stretch and the one after the level bar share the spare height, which centres the texts
    // beside the picture.
    texts->addStretch();
    m_name = new ThemedLabel(theme, QString(), font.font(24, QFont::Bold), Theme::ink);
    m_name->setLeastScale(leastNameScale);
    texts->addWidget(m_name);
    m_moodRow = new QWidget;
    auto* mood = BoxLayout::row(m_moodRow, heartSpacing);
    // The hearts are the plain symbols, not the rounded text face.
    m_hearts = new MoodHearts(theme, heartSize, heartSpacing);
    mood->addWidget(m_hearts, 0, Qt::AlignVCenter);
    mood->addSpacing(moodGap);
    m_mood = new ThemedLabel(theme, QString(), font.font(13, QFont::Medium), Theme::inkSoft);
    mood->addWidget(m_mood, 1, Qt::AlignVCenter);
    texts->addWidget(m_moodRow);
    // Level(0) is a placeholder: the bar is hidden below, and refresh() sets a real level before
    // it shows the bar.
    m_level = new LevelBar(theme, font, Level(0), LevelBar::Layout::row);
    // Without a level the bar's place stays empty, so the name and the mood do not move.
    QSizePolicy keep = m_level->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_level->setSizePolicy(keep);
    m_level->hide();
    texts->addWidget(m_level);
    texts->addStretch();
    layout->addLayout(texts, 1);
    setFixedHeight(pictureSize.height());
    addWarmShadow(*this, shadowOpacity, shadowRadius, shadowDrop);

    PetModel& model = m_services.pet.model;
    const auto refreshing = [this] { refresh(); };
    connect(&model, &PetModel::spriteChanged, this, refreshing);
    connect(&model, &PetModel::happinessChanged, this, refreshing);
    connect(&model, &PetModel::moodLabelChanged, this, refreshing);
    connect(&model.store(), &PetStore::petsChanged, this, refreshing);
    connect(&m_services.sync, &PetSync::petsChanged, this, refreshing);
    connect(&m_services.sync, &PetSync::liveXPChanged, this, refreshing);
    connect(&m_services.pet.defaults, &Platform::Defaults::changed, this, refreshing);
    connect(&theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    // Comes last, since refresh() writes to the widgets made above without checking them for null.
    refresh();
}

PetHero::~PetHero() = default;

QWidget* PetHero::picture() const
{
    return m_stage;
}

void PetHero::refresh()
{
    const PetModel& model = m_services.pet.model;
    const QString& name = model.sprite().name;
    m_stage->setAccessibleName(name);
    m_name->setText(name);
    m_hearts->setFilled(filledHearts(model.happiness()));
    m_mood->setText(model.moodLabel());
    m_moodRow->setAccessibleName(QStringLiteral("Mood: ") + model.moodLabel());
    const std::optional<Level> shown = level(model.store(), m_services.sync, m_services.pet.defaults);
    if (shown)
        m_level->setLevel(*shown);
    m_level->setVisible(shown.has_value());
}

void PetHero::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // The gradient starts at the bottom edge, y = height(), and ends at y = 0, so stop 0 puts wash
    // at the bottom and stop 1 puts surface at the top.
    QLinearGradient fill(0, height(), 0, 0);
    fill.setColorAt(0, m_services.theme.colour(Theme::wash));
    fill.setColorAt(1, m_services.theme.colour(Theme::surface));
    painter.fillPath(card, fill);
}
