/*
 * Builds the two faces of the tray menu, a signed-in panel and a sign-in prompt, and shows the one
 * the account calls for. The constructor creates both; from then on a change signal from a
 * followed object leads to refresh(), which collects facts(), lets menuContent() turn them into a
 * MenuContent and hands that to present(). User input goes the other way: switches and avatars
 * write a preference or call the model, and the display catches up at the next refresh. Avatars do
 * not last as long as the view: rebuildPicker() replaces them when the list or its pictures
 * change.
 */
#include "App/Menu/MenuView.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/LevelBar.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/SymbolButton.h"
#include "App/Controls/SymbolIcon.h"
#include "App/Controls/TextButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Controls/ToggleSwitch.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Menu/AFKNotice.h"
#include "App/Menu/MenuAddTile.h"
#include "App/Menu/MenuAvatar.h"
#include "App/Menu/MenuBacking.h"
#include "App/Menu/MoodHearts.h"
#include "App/Menu/PreviewStage.h"
#include "App/Menu/PromptPortrait.h"
#include "App/Pet/PetModel.h"
#include "App/Services/Updates.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/PetSync.h"
#include "Kit/Cloud/XPReporter.h"
#include "Kit/Pet/DefaultPet.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/Preferences.h"
#include "Kit/Sensor/LightSensor.h"
#include "Platform/Defaults/Defaults.h"

#include <QKeySequence>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A round 26-point badge: the symbol in the accent on the wash.
SymbolIcon* bubble(Theme& theme, const QString& name)
{
    return new SymbolIcon(theme, name, {11, QFont::DemiBold, Theme::berry, Theme::wash}, QSize(MenuView::bubbleSide, MenuView::bubbleSide));
}

}   // namespace

MenuView::MenuView(Services services, Actions actions, QWidget* parent)
    : QWidget(parent), m_services(services), m_actions(std::move(actions))
{
    // With the width fixed, only the height varies as rows come and go.
    setFixedWidth(width);
    // Tells Qt not to clear the background first, so paintEvent() has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = BoxLayout::column(this, 0);
    // Both panels must exist before the first refresh(), because present() uses the member
    // pointers that the build methods set.
    m_signedIn = buildSignedIn();
    m_signedOut = buildSignedOut();
    layout->addWidget(m_signedIn);
    layout->addWidget(m_signedOut);

    PetModel& model = m_services.pet.model;
    const auto refreshing = [this] { refresh(); };
    connect(&model, &PetModel::spriteChanged, this, refreshing);
    connect(&model, &PetModel::happinessChanged, this, refreshing);
    connect(&model, &PetModel::moodLabelChanged, this, refreshing);
    connect(&model, &PetModel::importingChanged, this, refreshing);
    // The pictures are not part of MenuContent, so a new picture under the same id and name would
    // go unnoticed. The flag makes rebuildPicker() load them again.
    connect(&model.store(), &PetStore::petsChanged, this, [this] {
        m_picturesStale = true;
        refresh();
    });
    connect(&model.sensor(), &LightSensor::statusChanged, this, refreshing);
    connect(&m_services.account, &Account::stateChanged, this, refreshing);
    connect(&m_services.sync, &PetSync::petsChanged, this, refreshing);
    connect(&m_services.sync, &PetSync::liveXPChanged, this, refreshing);
    connect(&m_services.xp, &XPReporter::afkChanged, this, refreshing);
    connect(&m_services.updates, &Updates::canCheckChanged, this, refreshing);
    // Covers the two switches, the active pet and the pet's position, which facts() reads from the
    // defaults.
    connect(&m_services.pet.defaults, &Platform::Defaults::changed, this, refreshing);
    connect(&m_services.theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    refresh();
}

// Defined here because the header only declares MenuAvatar, which the unique_ptrs need complete to
// delete it. Members end before the QWidget base, so the avatars are deleted first and leave their
// parent, which then does not delete them a second time.
MenuView::~MenuView() = default;

const std::optional<QImage>& MenuView::portrait()
{
    // The outer optional says whether drawing was tried, the inner one whether it gave a picture.
    // A failed attempt is therefore kept too and not repeated.
    if (!m_portrait)
        m_portrait = DefaultPet::image(portraitPixels);
    return *m_portrait;
}

QWidget* MenuView::buildSignedIn()
{
    // Has no parent yet; the constructor's layout takes the panel in and makes it a child of the
    // view.
    auto* panel = new QWidget;
    auto* layout = BoxLayout::column(panel, 0);
    layout->addWidget(buildHeader());

    auto* content = new QWidget;
    auto* contentColumn = BoxLayout::column(content, 14, {16, 16, 16, 16});
    m_afk = new AFKNotice(m_services.theme, m_services.font);
    m_afk->hide();
    contentColumn->addWidget(m_afk);

    auto* picker = new QScrollArea;
    picker->setFrameShape(QFrame::NoFrame);
    picker->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    picker->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Stretches the strip to the viewport when the tiles need less room, so the row's trailing
    // stretch can hold them at the left.
    picker->setWidgetResizable(true);
    picker->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget;
    m_pickerRow = BoxLayout::row(strip, 10, {0, 2, 0, 2});
    m_add = new MenuAddTile(m_services.theme, m_services.font);
    connect(m_add, &QAbstractButton::clicked, this, [this] { m_services.pet.model.importWithPanel(); });
    // The add tile and the stretch after it stay for good. rebuildPicker() inserts the avatars
    // before them, counting from index 0.
    m_pickerRow->addWidget(m_add, 0, Qt::AlignVCenter);
    m_pickerRow->addStretch();
    picker->setWidget(strip);
    // Which fills it with the palette's window colour: the panel's backing shows through instead.
    strip->setAutoFillBackground(false);
    // Room for the taller of the two kinds of tile, plus 4 for the strip's margins of 2 above and
    // 2 below. With both scroll bars off, a strip taller than this would be cut.
    picker->setFixedHeight(std::max(m_add->height(), MenuAvatar::tileHeight(m_services.font.font(11, QFont::DemiBold))) + 4);
    contentColumn->addWidget(picker);

    auto* switches = new QWidget;
    auto* switchColumn = BoxLayout::column(switches, 10);
    // The titles start empty, and present() fills them in, because they depend on the pet's name
    // and species.
    switchColumn->addWidget(switchRow(QStringLiteral("eye.fill"), m_showPet, m_showTitle, Preferences::showPetKey));
    switchColumn->addWidget(switchRow(QStringLiteral("waveform"), m_purr, m_soundTitle, Preferences::purrKey));
    m_wandered = new QWidget;
    auto* wandered = BoxLayout::row(m_wandered, 10);
    wandered->addWidget(bubble(m_services.theme, QStringLiteral("hand.draw")));
    wandered->addWidget(new ThemedLabel(m_services.theme, QStringLiteral("Wandered off"), m_services.font.font(13, QFont::Medium), Theme::ink));
    wandered->addStretch();
    // The click touches no widget here. An empty position means the pet is at home, so the next
    // refresh() finds wanderedOff false and hides the row.
    auto* recenter = new SoftButton(m_services.theme, m_services.font, QStringLiteral("Recenter"));
    // The pet's window follows the preference back home.
    connect(recenter, &QAbstractButton::clicked, this,
            [this] { m_services.pet.defaults.setString(Preferences::petPositionKey, QString()); });
    wandered->addWidget(recenter);
    switchColumn->addWidget(m_wandered);
    contentColumn->addWidget(switches);

    m_warning = new QWidget;
    auto* warning = BoxLayout::row(m_warning, 6);
    warning->addWidget(new SymbolIcon(m_services.theme, QStringLiteral("exclamationmark.circle.fill"), {12, QFont::Medium, Theme::alarm},
                                      QSize(14, 14)));
    m_warningText = new ThemedLabel(m_services.theme, QString(), m_services.font.font(12, QFont::Medium), Theme::alarm);
    warning->addWidget(m_warningText);
    warning->addStretch();
    contentColumn->addWidget(m_warning);

    layout->addWidget(content);
    layout->addWidget(buildFooter());
    return panel;
}

QWidget* MenuView::buildHeader()
{
    auto* header = new MenuBacking(m_services.theme, MenuBacking::Kind::fade);
    auto* layout = BoxLayout::row(header, 12, {14, 12, 14, 10});
    auto* stage = new PreviewStage(m_services.theme, QSize(previewWidth, previewHeight));
    // The preview is a plain child of the stage and no layout here sizes it, so it is given the
    // stage's rectangle once, by hand.
    auto* preview = new PetView(m_services.pet, previewPetHeight, PetView::Use::preview, stage);
    preview->setGeometry(stage->rect());
    layout->addWidget(stage, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    // Together with the stretch at the end, this centres the texts vertically beside the stage,
    // whether or not the level is shown.
    texts->addStretch();
    m_name = new ThemedLabel(m_services.theme, QString(), m_services.font.font(18, QFont::Bold), Theme::ink);
    texts->addWidget(m_name);
    m_moodRow = new QWidget;
    auto* mood = BoxLayout::row(m_moodRow, 2);
    m_hearts = new MoodHearts(m_services.theme);
    mood->addWidget(m_hearts, 0, Qt::AlignVCenter);
    mood->addSpacing(5 - 2);   // the label stands 5 further off than the row's spacing
    m_mood = new ThemedLabel(m_services.theme, QString(), m_services.font.font(12, QFont::Medium), Theme::inkSoft);
    mood->addWidget(m_mood, 1, Qt::AlignVCenter);
    texts->addWidget(m_moodRow);
    // Keeps the level bar's place in the column. The bar itself needs a level to be constructed,
    // so present() creates it inside this holder when the first one arrives.
    m_levelHolder = new QWidget;
    BoxLayout::column(m_levelHolder, 0, {0, 2, 0, 0});
    m_levelHolder->hide();
    texts->addWidget(m_levelHolder);
    texts->addStretch();
    layout->addLayout(texts, 1);
    return header;
}

QWidget* MenuView::buildFooter()
{
    auto* footer = new MenuBacking(m_services.theme, MenuBacking::Kind::topLine);
    auto* layout = BoxLayout::row(footer, 8, {16, 12, 16, 12});
    auto* settings = new SoftButton(m_services.theme, m_services.font, QStringLiteral("Settings"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The panel is hidden first so that it does not stand over the window about to open. The check
    // matters because calling an empty std::function throws.
    connect(settings, &QAbstractButton::clicked, this, [this] {
        closePanel();
        if (m_actions.openSettings)
            m_actions.openSettings();
    });
    layout->addWidget(settings, 0, Qt::AlignVCenter);
    layout->addStretch();
    auto* update = new SymbolButton(m_services.theme, QStringLiteral("arrow.down.circle"), bubbleSide);
    update->setToolTip(QStringLiteral("Check for Updates…"));
    update->setAccessibleName(QStringLiteral("Check for Updates"));
    connect(update, &QAbstractButton::clicked, this, [this] {
        closePanel();
        if (m_actions.checkForUpdates)
            m_actions.checkForUpdates();
    });
    // present() shows, hides and enables this wrapper, not the button. Its 6-pixel right margin
    // thus disappears along with the button, and disabling it disables the button inside.
    m_updateButton = new QWidget;
    auto* updateRow = BoxLayout::row(m_updateButton, 0, {0, 0, 6, 0});
    updateRow->addWidget(update);
    layout->addWidget(m_updateButton, 0, Qt::AlignVCenter);
    auto* quit = new TextButton(m_services.theme, QStringLiteral("Quit"), m_services.font.font(13, QFont::DemiBold), Theme::inkSoft);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    layout->addWidget(quit, 0, Qt::AlignVCenter);
    return footer;
}

QWidget* MenuView::buildSignedOut()
{
    auto* prompt = new QWidget;
    auto* layout = BoxLayout::column(prompt, 12, {0, 22, 0, 22});
    // Runs during construction, so this is where the cached portrait is first drawn; the picker
    // reuses it later. Without a picture the prompt simply starts at its title.
    if (const auto& picture = portrait())
        layout->addWidget(new PromptPortrait(*picture, promptPortraitHeight), 0, Qt::AlignHCenter);
    auto* title = new ThemedLabel(m_services.theme, QStringLiteral("Sign in to wake your pet"), m_services.font.font(15, QFont::DemiBold), Theme::ink);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* signIn = new SoftButton(m_services.theme, m_services.font, QStringLiteral("Sign In…"), SoftButtonStyle{true});
    connect(signIn, &QAbstractButton::clicked, this, [this] {
        closePanel();
        if (m_actions.signIn)
            m_actions.signIn();
    });
    layout->addWidget(signIn, 0, Qt::AlignHCenter);
    auto* quit = new TextButton(m_services.theme, QStringLiteral("Quit"), m_services.font.font(12, QFont::DemiBold), Theme::inkSoft);
    // The signed-in footer's Quit has the same shortcut. Qt passes over the shortcuts of hidden
    // widgets, and present() shows only one of the two panels, so the key does not become
    // ambiguous.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    layout->addWidget(quit, 0, Qt::AlignHCenter);
    return prompt;
}

// Hands the new switch and title back through the reference parameters, so that present() can set
// them later. The click handler keeps key as a view, not a copy, so its characters must outlive
// the row, as those of a string literal do.
QWidget* MenuView::switchRow(const QString& symbol, ToggleSwitch*& toggle, ThemedLabel*& title, QLatin1StringView key)
{
    auto* line = new QWidget;
    auto* layout = BoxLayout::row(line, 10);
    layout->addWidget(bubble(m_services.theme, symbol));
    title = new ThemedLabel(m_services.theme, QString(), m_services.font.font(13, QFont::Medium), Theme::ink);
    layout->addWidget(title, 1);
    toggle = new ToggleSwitch(m_services.theme, QString());
    // Only the user's flip writes the preference; a preference changed elsewhere only shows.
    connect(toggle, &QAbstractButton::clicked, this, [this, key](bool on) { m_services.pet.defaults.setBoolean(key, on); });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return line;
}

// Reads the current values afresh and stores nothing, so it does not matter which signal led here
// or how many came before it.
MenuFacts MenuView::facts() const
{
    const PetModel& model = m_services.pet.model;
    const Platform::Defaults& defaults = m_services.pet.defaults;
    MenuFacts facts;
    facts.account = m_services.account.state().kind;
    facts.petName = model.sprite().name;
    facts.species = model.sprite().species;
    facts.happiness = model.happiness();
    facts.moodLabel = model.moodLabel();
    facts.importing = model.importing();
    facts.sensor = model.sensor().status();
    facts.afk = m_services.xp.afk();
    // The same list supplies the choices and the check of the preference, so the active pet is
    // either one of the choices or none.
    const std::vector<Pet>& pets = model.store().pets();
    for (const Pet& pet : pets)
        facts.pets.push_back({pet.id, pet.name});
    // Has to come before the level, which is looked up for the pet resolved here and not for the
    // raw preference. If the preferred pet is no longer in the list, both the selection and the
    // level fall back to the built-in pet.
    facts.activePet = menuActivePet(Preferences::activePet(defaults), pets);
    facts.level = m_services.sync.level(facts.activePet);
    facts.showPet = defaults.boolean(Preferences::showPetKey);
    facts.purr = defaults.boolean(Preferences::purrKey);
    // A position that was never stored counts as empty, that is, as at home.
    facts.petPosition = defaults.string(Preferences::petPositionKey).value_or(QString());
    // Builds without an update feed have no updater to ask.
    facts.hasUpdater = m_services.updates.controller() != nullptr;
    facts.canCheckForUpdates = m_services.updates.canCheck();
    return facts;
}

// Recomputes the whole content even if one value changed, so the signal handlers need not know
// which widgets depend on them.
void MenuView::refresh()
{
    present(menuContent(facts()));
}

// Can be given any content, not just one made from the followed objects. When signed out, the
// signed-in widgets keep their last values out of sight, and the next signed-in content overwrites
// them.
void MenuView::present(const MenuContent& content)
{
    m_signedIn->setVisible(content.signedIn);
    m_signedOut->setVisible(!content.signedIn);
    if (content.signedIn) {
        m_name->setText(content.name);
        m_hearts->setFilled(content.filledHearts);
        m_mood->setText(content.moodLabel);
        m_moodRow->setAccessibleName(content.moodAccessibleName);
        if (content.level) {
            // Created once and then kept: when the level goes away only the holder is hidden, and
            // a later level reuses the same bar.
            if (!m_level) {
                m_level = new LevelBar(m_services.theme, m_services.font, *content.level, LevelBar::Layout::stacked);
                m_levelHolder->layout()->addWidget(m_level);
            }
            m_level->setLevel(*content.level);
        }
        m_levelHolder->setVisible(content.level.has_value());
        m_afk->present(content.afkHint);
        rebuildPicker(content);
        m_add->setBusy(content.importing);
        m_showTitle->setText(content.showTitle);
        m_showPet->setAccessibleName(content.showTitle);
        // setChecked() does not emit clicked(), so showing a stored value does not write it back
        // to the preferences.
        m_showPet->setChecked(content.showPet);
        m_soundTitle->setText(content.soundTitle);
        m_purr->setAccessibleName(content.soundTitle);
        m_purr->setChecked(content.purr);
        m_wandered->setVisible(content.wanderedOff);
        if (content.sensorWarning)
            m_warningText->setText(*content.sensorWarning);
        m_warning->setVisible(content.sensorWarning.has_value());
        m_updateButton->setVisible(content.updateIcon != MenuContent::UpdateIcon::none);
        m_updateButton->setEnabled(content.updateIcon == MenuContent::UpdateIcon::enabled);
    }
    m_content = content;
    // Rows that appeared or vanished change the height the layout wants. MenuPanel's fixed-size
    // layout follows the view, and its resizeEvent() then puts the panel back against the icon.
    adjustSize();
}

// Keeps the existing tiles when the pets, their names and their order are unchanged, and makes new
// ones otherwise. Reuse lets a tile that is merely selected or deselected ease its ring from its
// present state, which a newly made tile could not do.
void MenuView::rebuildPicker(const MenuContent& content)
{
    // The sizes are compared first because std::equal is given no end for the second list and
    // would read past it if that were shorter. Selection is left out on purpose: choosing another
    // pet changes two tiles but needs no new ones.
    const bool sameList = !m_picturesStale && m_avatars.size() == content.avatars.size()
                          && std::equal(m_avatars.begin(), m_avatars.end(), content.avatars.begin(),
                                        [](const std::unique_ptr<MenuAvatar>& shown, const MenuContent::Avatar& wanted) {
                                            return shown->avatar().pet == wanted.pet && shown->avatar().name == wanted.name;
                                        });
    if (sameList) {
        for (std::size_t i = 0; i < m_avatars.size(); ++i)
            m_avatars[i]->setAvatar(content.avatars[i]);
        return;
    }
    // Deleting a widget also takes it out of its layout and parent, so the row is back to the add
    // tile and the stretch before the insertions start at 0.
    m_avatars.clear();
    PetStore& store = m_services.pet.model.store();
    int at = 0;
    for (const MenuContent::Avatar& wanted : content.avatars) {
        // A local copy, so moving it into the tile leaves the cached portrait intact. A pet
        // without a picture still gets a tile, with an empty image.
        std::optional<QImage> image = wanted.pet ? store.image(*wanted.pet) : portrait();
        // The handler captures the id by value because wanted belongs to the content, which may be
        // gone by the time of a click. For the built-in pet it passes an empty optional to
        // choose().
        auto avatar = std::make_unique<MenuAvatar>(m_services.theme, m_services.font, std::move(image), wanted,
                                                   [this, pet = wanted.pet] { m_services.pet.model.choose(pet); });
        // Inserting gives the tile the strip as its parent while the unique_ptr in m_avatars still
        // decides when it ends. Counting up keeps the content's order: with three avatars the add
        // tile moves to index 3.
        m_pickerRow->insertWidget(at++, avatar.get(), 0, Qt::AlignVCenter);
        m_avatars.push_back(std::move(avatar));
    }
    // Cleared only after a rebuild. If the library changes while signed out, present() skips the
    // picker and the flag waits for the next signed-in content.
    m_picturesStale = false;
}

void MenuView::closePanel()
{
    // The top-level window around the view, or the view itself if it has no parent. It is only
    // hidden, so the same panel can be opened again.
    QWidget* host = window();
    if (host->isVisible())
        host->hide();
}

void MenuView::paintEvent(QPaintEvent*)
{
    // Fills everything, as the opaque-paint attribute requires. This is also the ground seen
    // through the picker strip and below the footer's line.
    QPainter(this).fillRect(rect(), m_services.theme.colour(Theme::paper));
}

// Defined here and not in the header, where AFKNotice is only declared and its pointer could not
// be converted to QWidget*. The same holds for the two methods below.
QWidget* MenuView::afkNotice() const
{
    return m_afk;
}

QWidget* MenuView::addTile() const
{
    return m_add;
}

// In the order shown, the built-in pet first. The view still owns the tiles, and the pointers
// dangle once rebuildPicker() replaces them, so fetch them again after a refresh.
std::vector<QWidget*> MenuView::avatars() const
{
    std::vector<QWidget*> shown;
    for (const auto& avatar : m_avatars)
        shown.push_back(avatar.get());
    return shown;
}
