/*
 * Pictures the settings tabs, the full Friends tab, the menu panel and the petting guide from one
 * shared DemoWorld. Each picture hands renderOffscreen() a maker that builds its view from the
 * world, once per appearance. The steps share the world's state, so their order counts: the tab
 * choice is set before each settings picture and removed after the last, and the XP ticks come
 * before the menu panel that shows them.
 */
#include "App/Demo/WindowStills.h"

#include "App/Guide/PettingGuideView.h"
#include "App/Menu/MenuView.h"
#include "App/Pet/PetModel.h"
#include "App/Settings/FriendsRoom.h"
#include "App/Settings/SettingsView.h"
#include "Kit/Cloud/XPReporter.h"
#include "Platform/Defaults/Defaults.h"

#include <QDir>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace DemoRenderer {

namespace {

// The whole Friends tab in a scroll view on the window's paper. Its scroll bar shows only when
// the tab is taller than the view, as overlay scroll indicators would.
QWidget* friendsFull(DemoWorld& world)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the viewport and the widget inside it must leave their background unpainted, or the
    // window's paper would be covered.
    scroll->viewport()->setAutoFillBackground(false);
    auto* padded = new QWidget;
    auto* layout = new QVBoxLayout(padded);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->addWidget(world.rooms().friendsRoom(false));
    // The stretch takes up spare height, so a tab shorter than the view stays at the top.
    layout->addStretch();
    // setWidget() turns on the widget's background fill, so switching it off has to come after
    // this call.
    scroll->setWidget(padded);
    // The scroll area fills what it holds with the palette's colour; the paper shows through.
    padded->setAutoFillBackground(false);
    return scroll;
}

}   // namespace

std::array<GuideRow, 5> guideRows()
{
    using Status = LightSensor::Status;
    // With the room at 85 lux, "covering" at 30 has about 65 % of the light blocked and "petted"
    // at 3 about 96 %. The names end up in the file names, such as "guide-ready.png".
    return {{
        {"ready", Status::armed(), 85, false, false},
        {"covering", Status::covered(), 30, false, false},
        {"petted", Status::covered(), 3, true, false},
        {"no-sensor", Status::unavailable(QStringLiteral("no ALS")), 0, false, false},
        {"pointer", Status::lidClosed(), 0, false, true},
    }};
}

void renderSettings(const std::optional<PetSprite>& dog, const std::optional<OwnPet>& mine, const QString& folder,
                    const Platform::Vision& vision, std::chrono::milliseconds settle)
{
    const QDir into(folder);
    const auto render = [&](Theme& theme, const ViewMaker& make, QSize size, const char* name) {
        renderOffscreen(theme, make, size, into.filePath(QString::fromLatin1(name)), settle);
    };
    const auto png = [](std::string_view stem) { return QString::fromLatin1(stem) + QStringLiteral(".png"); };

    // The world outlives the views, since renderOffscreen() destroys each before it returns; that
    // is why the makers below may capture it by reference.
    DemoWorld world(dog, mine, vision);
    Theme& theme = world.theme();
    Platform::Defaults& defaults = world.defaults();

    for (const SettingsTab tab : SettingsTabs::all) {
        // The tab shown lives in the volatile layer: nothing of the demo's choosing is stored.
        defaults.setVolatileDomain({{QString(SettingsTabs::key), SettingsTabs::rawValue(tab)}});
        renderOffscreen(theme, [&world] {
            // The inner closure keeps its own copy of the rooms, because the view may ask for a
            // tab after this maker has returned.
            const SettingsRooms rooms = world.rooms();
            return new SettingsView({world.theme(), world.font(), world.petServices(), world.sync(), world.friends(),
                                     [rooms](SettingsTab shown) { return rooms.make(shown); }});
        }, SettingsView::size, into.filePath(QStringLiteral("settings-") + SettingsTabs::rawValue(tab) + QStringLiteral(".png")), settle);
    }
    defaults.setVolatileDomain({{QString(SettingsTabs::key), SettingsTabs::rawValue(SettingsTab::friends)}});
    render(theme, [&world] { return friendsFull(world); }, {500, 1100}, "friends-full.png");
    defaults.removeVolatileDomain();

    const Date start = world.clock().now();
    // Times are worked out from one start instead of read from the clock, so five minutes of
    // petting pass without waiting. The last tick, k = 3010, lies 301 seconds after the start, one
    // past the 300 of the report. Dividing by 10.0 keeps the tenths that integer division would
    // drop.
    for (int k = 0; k <= xpTicks; ++k)
        world.xp().tick(true, start + k / 10.0);

    const auto menu = [&world] {
        return new MenuView({world.theme(), world.font(), world.petServices(), world.account(), world.sync(), world.xp(), world.updates()},
                            {[] {}, [] {}, [] {}, [] {}});
    };
    QSize fitting;
    {
        // A first panel is built just to be measured, because renderOffscreen() needs a fixed size
        // beforehand. The larger width and the larger height are taken: a hint of 300 by 400 and
        // an adjusted size of 320 by 380 would give 320 by 400.
        const std::unique_ptr<QWidget> measured(menu());
        measured->adjustSize();
        fitting = measured->sizeHint().expandedTo(measured->size());
    }
    render(theme, menu, fitting, "menu-panel.png");

    for (const GuideRow& row : guideRows()) {
        const PettingGuideContent content{world.model().sprite().name, row.status, row.lux, guideRoom, row.petted, row.pointerPetting};
        // The content is captured by copy, so each appearance starts from the same state of the
        // guide.
        renderOffscreen(theme, [&world, content] {
            auto* view = new PettingGuideView(world.theme(), world.font(),
                                              new PetView(world.petServices(), guidePetHeight, PetView::Use::preview), [] {}, [] {});
            view->show(content);
            return view;
        }, PettingGuideView::pageSize, into.filePath(QStringLiteral("guide-") + png(row.name)), settle);
    }
}

}   // namespace DemoRenderer
