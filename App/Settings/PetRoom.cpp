/*
 * Runs a one-way loop between the controls and the stored state. A control writes to the defaults
 * or calls the model, their change signals lead to refresh(), and refresh() sets the tiles,
 * captions, switches and sliders from what is stored then. The tiles are rebuilt only when the
 * list of pets changes or the store reports a change; otherwise the existing ones get new content.
 * The helpers at the top turn stored numbers, which may be missing, of another type or not finite,
 * into values fit for captions and sliders.
 */
#include "App/Settings/PetRoom.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/Card.h"
#include "App/Controls/Divider.h"
#include "App/Controls/ErrorLine.h"
#include "App/Controls/RoomRow.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/SymbolIcon.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Controls/ToggleSwitch.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Pet/PetModel.h"
#include "App/Settings/AdoptTile.h"
#include "App/Settings/DefaultPetImage.h"
#include "App/Settings/RoomSlider.h"
#include "App/Settings/TileGrid.h"
#include "App/Settings/TileMenu.h"
#include "Kit/Cloud/PetSync.h"
#include "Kit/Pet/DefaultPet.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/Preferences.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/Failures/Failures.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace {

// A whole number in decimal, or none for a value that is not finite or lies outside the 64-bit
// whole numbers, whose conversion would be undefined.
std::optional<qint64> whole(double value)
{
    constexpr double limit = 9223372036854775808.0;   // 2^63, exactly representable
    // The two bounds differ on purpose: -2^63 is itself a 64-bit whole number and passes, while
    // 2^63 is one past the greatest and does not.
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return std::nullopt;
    return static_cast<qint64>(value);
}

// The default's caption when the stored value gives none.
qint64 captionValue(std::optional<double> stored, double (*toCaption)(double), double fallback)
{
    // A stored value that whole() refuses, such as 1e300 or NaN, falls through to the fallback
    // just as a missing one does.
    if (stored)
        if (const auto value = whole(toCaption(*stored)))
            return *value;
    // Dereferenced without a check, so the fallback must give a finite caption within the 64-bit
    // range. The callers pass the registered defaults.
    return *whole(toCaption(fallback));
}

double truncated(double points)
{
    // Drops the fraction towards zero: a stored height of 87.6 is captioned "87 points tall".
    return std::trunc(points);
}

double percent(double opacity)
{
    // Rounds where truncated() cuts, because the product can fall just short of the whole number:
    // 0.57 * 100 comes out slightly below 57 and would otherwise read 56%.
    return std::round(opacity * 100);
}

// A finite stored value for the sliders to show, else the registered default.
double shown(std::optional<double> stored, double fallback)
{
    // Tests only for a finite value, so one outside the slider's range is passed on as it is. The
    // captions are stricter: for 1e300 they use the default, while this returns 1e300.
    return stored && std::isfinite(*stored) ? *stored : fallback;
}

}   // namespace

double PetRoom::quantisedHeight(double points)
{
    // 87 becomes 8.7, rounds to 9 and gives 90; 85 becomes 8.5 and also gives 90.
    return std::round(points / 10) * 10;
}

double PetRoom::quantisedOpacity(double opacity)
{
    // 0.83 * 20 is 16.6, which rounds to 17 and gives 0.85.
    return std::round(opacity * 20) / 20;
}

QString PetRoom::sizeCaption(std::optional<double> stored)
{
    return QString::number(captionValue(stored, truncated, Preferences::petHeightDefault)) + QStringLiteral(" points tall");
}

QString PetRoom::opacityCaption(std::optional<double> stored)
{
    return QString::number(captionValue(stored, percent, Preferences::petOpacityDefault)) + QStringLiteral("%");
}

std::optional<double> PetRoom::storedNumber(const Platform::Defaults& defaults, QLatin1StringView key)
{
    const std::optional<QVariant> value = defaults.object(key);
    if (!value)
        return std::nullopt;
    switch (value->typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value->toDouble();
    default:
        return std::nullopt;
    }
}

QString PetRoom::plainMenuText(const QString& text)
{
    return TileMenu::plainText(text);
}

PetRoom::PetRoom(Services services, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_tileRename(services.theme, services.font, this,
                   {[this](const Pet& pet, const QString& newName) { renamed(pet, newName); },
                    [this](const Pet& pet) { m_services.model.deletePet(pet.id); }})
{
    auto* column = BoxLayout::column(this, spacing);
    m_grid = new TileGrid(leastColumnWidth, gridSpacing);
    // The drag state is kept in the room, not in the add tile, so it survives a rebuild of the
    // tiles, which makes a new add tile.
    m_grid->onTargeted = [this](bool targeted) {
        m_dropTargeted = targeted;
        showAdoptTile();
    };
    m_grid->onDrop = [this](const std::vector<std::filesystem::path>& files) { return drop(files); };
    column->addWidget(m_grid);

    m_error = new ErrorLine(m_services.theme, m_services.font);
    m_errorText = m_error->text();
    column->addWidget(m_error);

    m_card = buildCard();
    column->addWidget(m_card);
    column->addStretch();

    PetModel& model = m_services.model;
    const auto refreshing = [this] { refresh(); };
    connect(&model, &PetModel::spriteChanged, this, refreshing);
    connect(&model, &PetModel::importingChanged, this, refreshing);
    connect(&model, &PetModel::importErrorChanged, this, refreshing);
    connect(&model, &PetModel::loginItemErrorChanged, this, refreshing);
    connect(&model, &PetModel::launchesAtLoginChanged, this, refreshing);
    // A store change can leave the same identifiers in the same order, which showTiles() would
    // take for an unchanged list. The flag forces a rebuild, and it must be set before refresh()
    // reads it.
    connect(&model.store(), &PetStore::petsChanged, this, [this] {
        m_picturesStale = true;
        refresh();
    });
    connect(&m_services.sync, &PetSync::petsChanged, this, refreshing);
    connect(&m_services.sync, &PetSync::liveXPChanged, this, refreshing);
    connect(&m_services.defaults, &Platform::Defaults::changed, this, refreshing);
    connect(&m_services.theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    // Needs the grid, the error line and the card's controls, so it runs after all of them are
    // built.
    refresh();
}

PetRoom::~PetRoom() = default;

// Creates the controls without their stored values, which the first refresh() fills in. The
// handlers capture the defaults by reference, which is sound because the services outlive the
// room.
QWidget* PetRoom::buildCard()
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    Platform::Defaults& defaults = m_services.defaults;
    auto* rows = new QWidget;
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = BoxLayout::column(rows, Card::spacing);

    m_show = new ToggleSwitch(theme, QString());
    // Listens to clicked, which setChecked() does not emit. With toggled, each refresh() that
    // changed the switch would write the preference back.
    connect(m_show, &QAbstractButton::clicked, this, [&defaults](bool on) { defaults.setBoolean(Preferences::showPetKey, on); });
    m_showRow = new RoomRow(theme, font, QStringLiteral("eye.fill"), QString(), std::nullopt, m_show);
    column->addWidget(m_showRow);
    column->addWidget(divider());

    m_size = new RoomSlider(theme, leastHeight, greatestHeight, Theme::inkSoft, sliderWidth);
    m_size->setAccessibleName(QStringLiteral("Size"));
    // The rounded value is stored, not the dragged one: at 87 the preference becomes 90, and the
    // refresh that follows the defaults' change sets the slider and the caption from that.
    connect(m_size, &RoomSlider::moved, this,
            [&defaults](double points) { defaults.setNumber(Preferences::petHeightKey, quantisedHeight(points)); });
    m_sizeRow = new RoomRow(theme, font, QStringLiteral("arrow.up.and.down"), QStringLiteral("Size"), QString(),
                            sliderStack(m_size, QStringLiteral("pawprint.fill"), 9, QStringLiteral("pawprint.fill"), 15));
    column->addWidget(m_sizeRow);
    column->addWidget(divider());

    m_opacity = new RoomSlider(theme, leastOpacity, greatestOpacity, Theme::inkSoft, sliderWidth);
    m_opacity->setAccessibleName(QStringLiteral("Opacity"));
    connect(m_opacity, &RoomSlider::moved, this,
            [&defaults](double opacity) { defaults.setNumber(Preferences::petOpacityKey, quantisedOpacity(opacity)); });
    m_opacityRow = new RoomRow(theme, font, QStringLiteral("circle.lefthalf.filled"), QStringLiteral("Opacity"), QString(),
                               sliderStack(m_opacity, QStringLiteral("circle.dotted"), 11, QStringLiteral("circle.fill"), 11));
    column->addWidget(m_opacityRow);
    column->addWidget(divider());

    // The switch shows animations playing, the preference stores them stopped.
    m_idle = new ToggleSwitch(theme, QStringLiteral("Idle animations"));
    connect(m_idle, &QAbstractButton::clicked, this, [&defaults](bool on) { defaults.setBoolean(Preferences::stillKey, !on); });
    column->addWidget(new RoomRow(theme, font, QStringLiteral("sparkles"), QStringLiteral("Idle animations"), std::nullopt, m_idle));
    column->addWidget(divider());

    m_recenter = new SoftButton(theme, font, QStringLiteral("Recenter"));
    // The pet's window follows the preference back home.
    connect(m_recenter, &QAbstractButton::clicked, this, [&defaults] { defaults.setString(Preferences::petPositionKey, QString()); });
    column->addWidget(new RoomRow(theme, font, QStringLiteral("hand.draw"), QStringLiteral("Place"), std::nullopt, m_recenter));
    column->addWidget(divider());

    m_login = new ToggleSwitch(theme, QStringLiteral("Open at login"));
    connect(m_login, &QAbstractButton::clicked, this, [this](bool on) {
        m_services.model.setLaunchesAtLogin(on);
        refresh();   // a change that failed leaves the model's state as it was, and the switch follows it
    });
    m_loginRow = new RoomRow(theme, font, QStringLiteral("sunrise.fill"), QStringLiteral("Open at login"), QString(), m_login);
    column->addWidget(m_loginRow);

    return new Card(theme, font, QStringLiteral("On screen"), rows);
}

QWidget* PetRoom::sliderStack(RoomSlider* slider, const QString& lowSymbol, double lowSize, const QString& highSymbol, double highSize)
{
    auto* stack = new QWidget;
    auto* row = BoxLayout::row(stack, sliderSpacing);
    const auto icon = [this](const QString& name, double size) {
        // The width is the symbol's size plus a fifth, rounded up, so size 9 gets 11. The height
        // is the slider's, which keeps the symbols and the slider on one centre line.
        return new SymbolIcon(m_services.theme, name, {size, QFont::Normal, Theme::inkSoft}, QSize(int(std::ceil(size * 1.2)), RoomSlider::height));
    };
    row->addWidget(icon(lowSymbol, lowSize), 0, Qt::AlignVCenter);
    row->addWidget(slider, 0, Qt::AlignVCenter);
    row->addWidget(icon(highSymbol, highSize), 0, Qt::AlignVCenter);
    return stack;
}

QWidget* PetRoom::divider()
{
    return new Divider(m_services.theme);
}

std::optional<Uuid> PetRoom::activeIdentifier() const
{
    // Looked up in the store instead of returning the preference itself, so an identifier without
    // a pet there gives none and the built-in pet counts as active.
    const std::optional<Pet> pet = m_services.model.store().pet(Preferences::activePet(m_services.defaults));
    return pet ? std::optional(pet->id) : std::nullopt;
}

std::optional<Level> PetRoom::level(std::optional<Uuid> of) const
{
    const PetSync& sync = m_services.sync;
    // Compares optionals, so none equals none: when the built-in pet is on screen, asking for none
    // takes this branch and gets the live level as well.
    if (of == activeIdentifier())
        return sync.level(of);
    // With a library pet on screen, none is replaced by the account's default pet here, so the
    // built-in tile shows that pet's server level.
    const std::optional<ServerPet> server = sync.pet(of ? of : sync.defaultPetID());
    return server ? std::optional(Level(server->xp)) : std::nullopt;
}

std::vector<PetRoom::Tile> PetRoom::tiles() const
{
    // Read once for the whole list, so exactly one source decides which tile is selected: the
    // built-in one when there is no active pet, else the tile with the matching identifier.
    const std::optional<Uuid> active = activeIdentifier();
    std::vector<Tile> tiles;
    tiles.push_back({std::nullopt,
                     {PetTile::Art::image(m_services.defaultPetImage.shared()), QString::fromUtf8(DefaultPet::name.data(), DefaultPet::name.size()),
                      level(std::nullopt), !active}});
    PetStore& store = m_services.model.store();
    for (const Pet& pet : store.pets())
        tiles.push_back({pet.id, {PetTile::Art::image(store.image(pet.id)), pet.name, level(pet.id), active == pet.id}});
    return tiles;
}

void PetRoom::refresh()
{
    const PetModel& model = m_services.model;
    const Platform::Defaults& defaults = m_services.defaults;
    // Must come before showAdoptTile(), since it may replace the add tile with a new one that has
    // no content yet.
    showTiles();
    showAdoptTile();

    m_error->present(model.importError());

    const QString showTitle = QStringLiteral("Show ") + model.sprite().name;
    m_showRow->title()->setText(showTitle);
    m_show->setAccessibleName(showTitle);
    m_show->setChecked(defaults.boolean(Preferences::showPetKey));

    const std::optional<double> height = storedNumber(defaults, Preferences::petHeightKey);
    m_sizeRow->caption()->setText(sizeCaption(height));
    m_size->setShownValue(shown(height, Preferences::petHeightDefault));
    const std::optional<double> opacity = storedNumber(defaults, Preferences::petOpacityKey);
    m_opacityRow->caption()->setText(opacityCaption(opacity));
    m_opacity->setShownValue(shown(opacity, Preferences::petOpacityDefault));

    m_idle->setChecked(!defaults.boolean(Preferences::stillKey));
    // A missing preference is treated like an empty one, and both disable the button.
    m_recenter->setEnabled(!defaults.string(Preferences::petPositionKey).value_or(QString()).isEmpty());
    m_login->setChecked(model.launchesAtLogin());
    // Without an error the caption keeps its old text and is only hidden by the line after.
    if (model.loginItemError())
        m_loginRow->caption()->setText(*model.loginItemError());
    m_loginRow->caption()->setVisible(model.loginItemError().has_value());
}

// Updates the tiles in place if it can and rebuilds the grid if it must. Keeping the tiles matters
// for the selection: PetTile::present() animates a change from the old state, while a new tile
// starts in its final state.
void PetRoom::showTiles()
{
    std::vector<Tile> wanted = tiles();
    std::vector<std::optional<Uuid>> pets;
    for (const Tile& tile : wanted)
        pets.push_back(tile.pet);
    // The comparison includes the order, so moved pets cause a rebuild too. Equal lists mean that
    // wanted[i] and m_petTiles[i] stand for the same pet, which the loop below relies on.
    if (!m_picturesStale && pets == m_shownPets) {
        for (std::size_t i = 0; i < wanted.size(); ++i)
            m_petTiles[i]->present(std::move(wanted[i].content));
        return;
    }
    m_grid->clear();
    // These members point to tiles the grid has just been cleared of, so they are reset before
    // anything can use them. m_adopt stays null until the new add tile exists, and showAdoptTile()
    // checks for that.
    m_petTiles.clear();
    m_adopt = nullptr;
    for (Tile& tile : wanted) {
        PetModel& model = m_services.model;
        // The identifier is captured by value because the tile it comes from is local to this
        // call, while the handler lives as long as the widget.
        auto* shown = new PetTile(m_services.theme, m_services.font, TileVariant::regular, std::move(tile.content),
                                  [&model, pet = tile.pet] { model.choose(pet); });
        // Only library pets get the rename and delete menu. The pet is looked up when the callback
        // runs, so it reflects the library at that time and not a copy from when the tile was
        // built.
        if (tile.pet)
            m_tileRename.attach(shown, [&model, id = *tile.pet] { return model.store().pet(id); });
        m_grid->addTile(shown);
        m_petTiles.push_back(shown);
    }
    m_adopt = new AdoptTile(m_services.theme, m_services.font, TileVariant::regular, {}, [this] { m_services.model.importWithPanel(); });
    m_grid->addTile(m_adopt);
    // Recorded after the grid is complete, as the state the next call compares with.
    m_shownPets = std::move(pets);
    m_picturesStale = false;
}

void PetRoom::showAdoptTile()
{
    if (!m_adopt)
        return;
    m_adopt->present({m_services.model.importing(), m_dropTargeted, QStringLiteral("plus.circle.fill"), QStringLiteral("Add from a photo"),
                      QStringLiteral("or drop one here")});
    m_grid->updateGeometry();
}

std::vector<PetTile*> PetRoom::petTiles() const
{
    return m_petTiles;
}

bool PetRoom::drop(const std::vector<std::filesystem::path>& files)
{
    if (files.empty())
        return false;
    // The result says that a file was handed over, not that the import succeeded. An import error
    // reaches the room through the model and is shown by refresh().
    m_services.model.importPhoto(files.front());
    return true;
}

void PetRoom::renamed(const Pet& pet, const QString& newName)
{
    PetModel& model = m_services.model;
    // A pet gone from the library or a record that cannot be written changes nothing, and says nothing.
    try {
        model.store().rename(pet.id, newName);
        // Reached only if the store's rename did not throw, so the sync is not told of a name that
        // was not saved.
        m_services.sync.renamed(pet.id);
    } catch (...) {
        Platform::Failures::noteHandled("renaming a pet");
    }
    // Outside the try block, so it runs after a failed rename as well.
    model.loadSprite();
}

void PetRoom::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_services.theme.colour(Theme::paper));
}
