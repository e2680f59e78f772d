/*
 * Builds the two cards once in the constructor, then has one method, refresh(), re-read everything
 * whenever the model, the sensor, the hand library or the defaults report a change. Control runs
 * the other way through clicks: a switch, the picker or the slider writes to the defaults store,
 * and a tile calls the model, without setting the other widgets itself. The grid's tiles are the
 * one part made after construction, by the first refresh() and again when the list of hands
 * changes. So the cards must exist before refresh() runs, and showTiles() must run before
 * showAdoptTiles().
 */
#include "App/Settings/PettingRoom.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/Card.h"
#include "App/Controls/Divider.h"
#include "App/Controls/RoomRow.h"
#include "App/Controls/ShadeMeter.h"
#include "App/Controls/SymbolIcon.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Controls/ToggleSwitch.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Pet/PetModel.h"
#include "App/Settings/AdoptTile.h"
#include "App/Settings/PetTile.h"
#include "App/Settings/RoomSlider.h"
#include "App/Settings/TileGrid.h"
#include "Kit/Clock.h"
#include "Kit/DogSound.h"
#include "Kit/Hand/HandStore.h"
#include "Kit/Preferences.h"
#include "Kit/PurrSound.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/Failures/Failures.h"

#include <QComboBox>
#include <QPainter>

namespace {

// The length is passed along because a string view need not end in a null character.
QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// Takes any range whose elements have label() and id() as UTF-8 text, so one body serves both
// sound types. The order of the range becomes the order in the picker.
template <typename Sounds>
std::vector<PettingRoom::Sound> listed(const Sounds& all)
{
    std::vector<PettingRoom::Sound> sounds;
    for (const auto& sound : all)
        sounds.push_back({text(sound.label()), text(sound.id())});
    return sounds;
}

}   // namespace

PettingRoom::SensorDetail PettingRoom::sensorDetail(const LightSensor::Status& status)
{
    using Kind = LightSensor::Status::Kind;
    // There is no default branch, so a compiler that checks enum switches can point out a newly
    // added kind. The four kinds that leave the switch all show the meter; the two that return
    // early replace it with a text.
    switch (status.kind) {
    case Kind::lidClosed:
        return {false, QStringLiteral("Lid closed"), QString::fromUtf8(lidTooltip)};
    case Kind::unavailable:
        return {false, QStringLiteral("No light sensor"), status.reason};
    case Kind::off:
    case Kind::armed:
    case Kind::covered:
    case Kind::dark:
        break;
    }
    return {true, {}, {}};
}

std::vector<PettingRoom::Sound> PettingRoom::sounds(Species species)
{
    return species == Species::dog ? listed(DogSound::allCases) : listed(PurrSound::allCases);
}

QLatin1StringView PettingRoom::soundKey(Species species)
{
    return species == Species::dog ? Preferences::dogSoundKey : Preferences::purrSoundKey;
}

QString PettingRoom::soundTitle(Species species)
{
    return species == Species::dog ? QStringLiteral("Happy sounds") : QStringLiteral("Purr");
}

// Empty text stays empty, since Qt shows no tooltip for an empty string, while the wrapper alone
// would not be empty.
QString PettingRoom::plainTooltip(const QString& text)
{
    // "<qt>" makes Qt read the tooltip as markup, so the escaped text comes out as typed.
    return text.isEmpty() ? QString() : QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

PettingRoom::PettingRoom(Services services, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_tileRename(services.theme, services.font, this,
                   {[this](const Hand& hand, const QString& newName) { renamed(hand, newName); },
                    [this](const Hand& hand) { m_services.model.deleteHand(hand.id); }})
{
    // Both cards come before the connections and the first refresh(), which uses the widget
    // pointers they set without checking them for null.
    auto* column = BoxLayout::column(this, spacing);
    column->addWidget(buildWaysCard());
    column->addWidget(buildWhileCard());
    column->addStretch();

    PetModel& model = m_services.model;
    const auto refreshing = [this] { refresh(); };
    // Each of these signals leads to the same full read, so refresh() may run often, for instance
    // with each new light reading, and must be cheap and harmless to repeat. Passing this as the
    // context ends the connections with the room.
    connect(&model, &PetModel::spriteChanged, this, refreshing);
    connect(&model, &PetModel::importingHandChanged, this, refreshing);
    connect(&model.hands(), &HandStore::handsChanged, this, refreshing);
    connect(&model.sensor(), &LightSensor::statusChanged, this, refreshing);
    connect(&model.sensor(), &LightSensor::luxChanged, this, refreshing);
    connect(&model.sensor(), &LightSensor::roomChanged, this, refreshing);
    connect(&m_services.defaults, &Platform::Defaults::changed, this, refreshing);
    // The room takes its own background colour from the theme while painting, so a repaint is
    // enough here. The overload without arguments has to be picked by name because QWidget::update
    // has several.
    connect(&m_services.theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    refresh();
}

PettingRoom::~PettingRoom() = default;

QWidget* PettingRoom::buildWaysCard()
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    Platform::Defaults& defaults = m_services.defaults;
    auto* rows = new QWidget;
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = BoxLayout::column(rows, Card::spacing);

    m_sensorSwitch = new ToggleSwitch(theme, QStringLiteral("Cover the sensor"));
    // Qt emits clicked for a user's click but not for setChecked(), so refresh() can set the
    // switch from the store without writing back to it. The same holds for the other switches. The
    // captured reference stays valid because the store outlives the room.
    connect(m_sensorSwitch, &QAbstractButton::clicked, this, [&defaults](bool on) { defaults.setBoolean(Preferences::sensorEnabledKey, on); });
    column->addWidget(new RoomRow(theme, font, QStringLiteral("hand.raised.fill"), QStringLiteral("Cover the sensor"), std::nullopt, m_sensorSwitch));

    m_sensorLine = new QWidget;
    auto* line = BoxLayout::row(m_sensorLine, detailSpacing, {detailIndent, 0, 0, 0});
    auto* title = new ThemedLabel(theme, QStringLiteral("Light sensor"), font.font(13, QFont::Medium), Theme::ink);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(title, 0, Qt::AlignVCenter);
    // The meter and the text share the rest of the line with equal stretch. refresh() shows one
    // and hides the other, so the visible one gets the whole width.
    m_meter = new ShadeMeter(theme, {});
    line->addWidget(m_meter, 1, Qt::AlignVCenter);
    m_sensorText = new ThemedLabel(theme, QString(), font.font(12, QFont::Normal), Theme::alarm);
    line->addWidget(m_sensorText, 1, Qt::AlignVCenter);
    column->addWidget(m_sensorLine);
    column->addWidget(new Divider(theme));

    m_pointerSwitch = new ToggleSwitch(theme, QStringLiteral("Stroke with the pointer"));
    connect(m_pointerSwitch, &QAbstractButton::clicked, this,
            [&defaults](bool on) { defaults.setBoolean(Preferences::pointerPettingKey, on); });
    column->addWidget(
        new RoomRow(theme, font, QStringLiteral("cursorarrow.motionlines"), QStringLiteral("Stroke with the pointer"), std::nullopt, m_pointerSwitch));
    return new Card(theme, font, QStringLiteral("Ways to pet"), rows);
}

QWidget* PettingRoom::buildWhileCard()
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    auto* rows = new QWidget;
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = BoxLayout::column(rows, Card::spacing);

    auto* picker = new QWidget;
    auto* pickerColumn = BoxLayout::column(picker, pickerSpacing);
    pickerColumn->addWidget(new ThemedLabel(theme, QStringLiteral("Hand on screen"), font.font(14, QFont::Medium), Theme::ink));
    m_grid = new TileGrid(leastColumnWidth, gridSpacing);
    // A drag entering or leaving changes only the look of the photo tile, so the adopt tiles are
    // presented again without a full refresh(). Those tiles do not exist yet at this point; the
    // callback relies on the constructor's refresh() having made them.
    m_grid->onTargeted = [this](bool targeted) {
        m_dropTargeted = targeted;
        showAdoptTiles();
    };
    m_grid->onDrop = [this](const std::vector<std::filesystem::path>& files) { return drop(files); };
    pickerColumn->addWidget(m_grid);
    column->addWidget(picker);
    column->addWidget(new Divider(theme));

    Platform::Defaults& defaults = m_services.defaults;
    // The switch's name and the row's title stay empty here because both depend on the species,
    // which refresh() reads.
    m_purrSwitch = new ToggleSwitch(theme, QString());
    connect(m_purrSwitch, &QAbstractButton::clicked, this, [&defaults](bool on) { defaults.setBoolean(Preferences::purrKey, on); });
    m_soundRow = new RoomRow(theme, font, QStringLiteral("waveform"), QString(), std::nullopt, m_purrSwitch);
    column->addWidget(m_soundRow);
    column->addWidget(buildSoundControls());
    return new Card(theme, font, QStringLiteral("While you pet"), rows);
}

QWidget* PettingRoom::buildSoundControls()
{
    Theme& theme = m_services.theme;
    m_soundControls = new QWidget;
    m_soundControls->setAccessibleName(QStringLiteral("Sound"));
    auto* row = BoxLayout::row(m_soundControls, soundSpacing, {detailIndent, 0, 0, 0});
    m_picker = new QComboBox;
    m_picker->setAccessibleName(QStringLiteral("Sound"));
    m_picker->setFont(m_services.font.font(13, QFont::Normal));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Qt emits activated only when the user picks an entry. Refilling the picker or setting its
    // index in showSounds() therefore never stores a sound or starts a preview.
    connect(m_picker, &QComboBox::activated, this, [this](int index) { chooseSound(index); });
    row->addWidget(m_picker, 0, Qt::AlignVCenter);
    // With the header's values this adds 8 - 10 = -2 to the row's own spacing of 10, which leaves
    // a least gap of 8 before the speaker. The stretch after it takes up any spare width.
    row->addSpacing(leastSoundGap - soundSpacing);
    row->addStretch();
    const auto speaker = [&theme](const QString& name, double size) {
        // The box is wider than the symbol and cut to whole pixels: size 10 gives 16 and size 12
        // gives 19. Its height is the slider's, so the icons line up with it.
        return new SymbolIcon(theme, name, {size, QFont::Normal, Theme::inkSoft}, QSize(int(size * 1.6), RoomSlider::height));
    };
    row->addWidget(speaker(QStringLiteral("speaker.fill"), 10), 0, Qt::AlignVCenter);
    m_volume = new RoomSlider(theme, 0, 1, Theme::inkSoft, sliderWidth);
    m_volume->setAccessibleName(QStringLiteral("Volume"));
    connect(m_volume, &RoomSlider::moved, this, [this](double volume) {
        // The volume is stored first, so the new value is already in place when the preview is
        // asked for.
        m_services.defaults.setNumber(Preferences::purrVolumeKey, volume);
        preview();
    });
    row->addWidget(m_volume, 0, Qt::AlignVCenter);
    row->addWidget(speaker(QStringLiteral("speaker.wave.3.fill"), 12), 0, Qt::AlignVCenter);
    return m_soundControls;
}

HandChoice PettingRoom::selectedHand() const
{
    return m_services.model.hands().resolve(Preferences::hand(m_services.defaults));
}

void PettingRoom::choose(const HandChoice& choice)
{
    // loadHand() is not given the choice, so the store has to hold it before the call.
    Preferences::setHand(m_services.defaults, choice);
    m_services.model.loadHand();
}

void PettingRoom::preview()
{
    // The end is counted from now and not added to an earlier one: calls at 10.0 and 10.5 ask for
    // ends at 11.2 and 11.7. Dragging the slider thus keeps moving the end forward.
    m_services.model.setPurrPreviewUntil(m_services.clock.now() + previewSeconds);
}

bool PettingRoom::drop(const std::vector<std::filesystem::path>& files)
{
    if (files.empty())
        return false;
    // The result says that the drop was taken, not that the import worked.
    m_services.model.importHandPhoto(files.front());
    return true;
}

void PettingRoom::renamed(const Hand& hand, const QString& newName)
{
    // A hand gone from the library or a record that cannot be written keeps the old name, silently.
    try {
        m_services.model.hands().rename(hand.id, newName);
    } catch (...) {
        Platform::Failures::noteHandled("renaming a hand");
    }
}

void PettingRoom::refresh()
{
    const PetModel& model = m_services.model;
    const Platform::Defaults& defaults = m_services.defaults;
    const LightSensor& sensor = model.sensor();

    const bool sensorOn = defaults.boolean(Preferences::sensorEnabledKey);
    m_sensorSwitch->setChecked(sensorOn);
    m_sensorLine->setVisible(sensorOn);
    const SensorDetail detail = sensorDetail(sensor.status());
    m_meter->setVisible(detail.meter);
    m_sensorText->setVisible(!detail.meter);
    // A reading is handed over only while the meter shows. The text and tooltip below are set in
    // both cases, so an old message is cleared when the meter returns.
    if (detail.meter)
        m_meter->setReading({sensor.lux(), sensor.room(), sensor.status().kind == LightSensor::Status::Kind::dark});
    m_sensorText->setText(detail.text);
    m_sensorText->setToolTip(plainTooltip(detail.tooltip));
    m_pointerSwitch->setChecked(defaults.boolean(Preferences::pointerPettingKey));

    // showTiles() may replace the camera and photo tiles with blank ones, and showAdoptTiles()
    // then fills them, so this order must stay.
    showTiles();
    showAdoptTiles();

    const Species species = model.sprite().species;
    m_soundRow->title()->setText(soundTitle(species));
    m_purrSwitch->setAccessibleName(soundTitle(species));
    const bool purr = defaults.boolean(Preferences::purrKey);
    m_purrSwitch->setChecked(purr);
    // The controls are filled in below even while hidden, so they are already right when the sound
    // is switched on.
    m_soundControls->setVisible(purr);
    showSounds();
    m_volume->setShownValue(Preferences::purrVolume(defaults));
}

// Works out the wanted content of each hand tile first, then either updates the present tiles in
// place or builds the whole grid anew. Updating in place keeps the widgets, which lets a change of
// selection spring and leaves a rename attached to its tile.
void PettingRoom::showTiles()
{
    HandStore& hands = m_services.model.hands();
    const HandChoice selected = selectedHand();
    std::vector<Uuid> ids;
    for (const Hand& hand : hands.hands())
        ids.push_back(hand.id);

    std::vector<std::pair<HandChoice, PetTile::Content>> wanted{
        {HandChoice::none(), {PetTile::Art::symbol(QStringLiteral("hand.raised.slash")), QStringLiteral("None"), std::nullopt, false}},
        {HandChoice::emoji(), {PetTile::Art::emoji(QStringLiteral("\U0001FAF3")), QStringLiteral("Emoji"), std::nullopt, false}}};
    for (const Hand& hand : hands.hands()) {
        const std::optional<QImage> image = hands.image(hand.id);
        // An image without a picture would show a question mark, so a hand whose image cannot be
        // had gets a symbol with an empty name instead.
        wanted.push_back({HandChoice::captured(hand.id),
                          {image ? PetTile::Art::image(image) : PetTile::Art::symbol(QString()), hand.name, std::nullopt, false}});
    }
    for (auto& [choice, content] : wanted)
        content.selected = choice == selected;

    // The same ids in the same order mean that wanted and m_handTiles match index by index, with
    // the two built-in tiles first: three hands give five entries in both. The second test is for
    // the first run with an empty library, where both id lists are empty and equal but there are
    // no tiles to index yet.
    if (ids == m_shownHands && !m_handTiles.empty()) {
        for (std::size_t i = 0; i < wanted.size(); ++i)
            m_handTiles[i]->present(std::move(wanted[i].second));
        return;
    }
    // From here on each tile pointer the room keeps, in m_handTiles, m_camera and m_photo, is
    // replaced before the method returns.
    m_grid->clear();
    m_handTiles.clear();
    for (auto& [choice, content] : wanted) {
        auto* tile = new PetTile(m_services.theme, m_services.font, TileVariant::compact, std::move(content),
                                 [this, choice] { choose(choice); });
        // Only a choice with an id gets the rename and delete menu. The hand is looked up by id
        // when asked for, because a rename keeps the tile and a stored copy would hold the old
        // name; a hand that has since gone gives no value.
        if (const std::optional<Uuid> id = choice.id())
            m_tileRename.attach(tile, [this, id = *id]() -> std::optional<Hand> {
                for (const Hand& hand : m_services.model.hands().hands())
                    if (hand.id == id)
                        return hand;
                return std::nullopt;
            });
        m_grid->addTile(tile);
        m_handTiles.push_back(tile);
    }
    PetModel& model = m_services.model;
    m_camera = new AdoptTile(m_services.theme, m_services.font, TileVariant::compact, {}, [&model] { model.captureHand(); });
    m_grid->addTile(m_camera);
    m_photo = new AdoptTile(m_services.theme, m_services.font, TileVariant::compact, {}, [&model] { model.importHandWithPanel(); });
    m_grid->addTile(m_photo);
    // Recorded last, once the tiles stand for these ids, so the next call can compare against
    // them.
    m_shownHands = std::move(ids);
}

void PettingRoom::showAdoptTiles()
{
    m_camera->present({false, false, QStringLiteral("camera.fill"), QStringLiteral("Camera"), QStringLiteral("your own hand")});
    m_photo->present({m_services.model.importingHand(), m_dropTargeted, QStringLiteral("photo.fill"), QStringLiteral("Photo"),
                      QStringLiteral("or drop one")});
    // The new texts may change the height the grid needs, so its layout is told to measure it
    // again.
    m_grid->updateGeometry();
}

void PettingRoom::showSounds()
{
    const Species species = m_services.model.sprite().species;
    const std::vector<Sound> options = sounds(species);
    // The entries are replaced only when the species changes, so the frequent refreshes leave the
    // list alone. On the first call the optional is empty and differs from any species, which
    // fills the picker.
    if (m_shownSounds != species) {
        m_picker->clear();
        for (const Sound& sound : options)
            m_picker->addItem(sound.label, sound.id);
        m_shownSounds = species;
    }
    // A stored text that names none of the sounds shows no selection and stays as it is.
    const QString stored = m_services.defaults.string(soundKey(species)).value_or(QString());
    // findData() returns -1 for a miss, and index -1 means no selection. Setting the index each
    // time also undoes the first entry that Qt selects by itself when an empty picker is filled.
    m_picker->setCurrentIndex(m_picker->findData(stored));
}

void PettingRoom::chooseSound(int index)
{
    if (index < 0)
        return;
    // The key comes from the model's species and the value from the picker's entry. They belong
    // together because spriteChanged leads to showSounds(), which refills the picker for the new
    // species.
    m_services.defaults.setString(soundKey(m_services.model.sprite().species), m_picker->itemData(index).toString());
    preview();
}

void PettingRoom::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_services.theme.colour(Theme::paper));
}
