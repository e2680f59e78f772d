/*
 * Stacks the hero card, the tab pills and a scrolled room in one fixed-size column, and swaps the
 * room when the stored tab changes. A pill press, its shortcut and a change to the defaults made
 * elsewhere all end in follow(), which compares the stored tab with m_tab and rebuilds on a
 * difference. showEvent() rebuilds too, guarded by m_roomSeen so that a room nobody has looked at
 * yet is not thrown away.
 */
#include "App/Settings/SettingsView.h"

#include "App/Controls/BoxLayout.h"
#include "App/Look/Theme.h"
#include "App/Pet/PetModel.h"
#include "App/Settings/PetHero.h"
#include "App/Settings/TabPills.h"
#include "App/Windows/RoomWindowChrome.h"
#include "Platform/Defaults/Defaults.h"

#include <QPainter>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVariantAnimation>

namespace {

// Paper laid over the viewport at an opacity that the fade lowers to nothing: the room under it
// comes up out of the background as if it faded in itself.
class Veil : public QWidget {
public:
    Veil(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        // The veil covers the room for the whole fade; without this it would swallow clicks meant
        // for the controls beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        setVisible(opacity > 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_theme.colour(Theme::paper, m_opacity)); }

private:
    Theme& m_theme;
    double m_opacity = 0;
};

}   // namespace

// m_tab is read through m_services, not the moved-from argument, so m_services must stay declared
// before m_tab.
SettingsView::SettingsView(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_tab(SettingsTabs::stored(m_services.pet.defaults))
{
    setFixedSize(size);
    (new RoomWindowChrome(m_services.theme, this))->resize(size);
    auto* layout = BoxLayout::column(this, spacing, margins);
    m_hero = new PetHero({m_services.theme, m_services.font, m_services.pet, m_services.sync});
    layout->addWidget(m_hero);
    m_pills = new TabPills(m_services.theme, m_services.font, m_services.friends, [this](Tab tab) { select(tab); });
    layout->addWidget(m_pills);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_holder = new QWidget;
    m_holder->setAutoFillBackground(false);
    BoxLayout::column(m_holder, 0, roomMargins);
    m_scroll->setWidget(m_holder);
    layout->addWidget(m_scroll, 1);

    auto* veil = new Veil(m_services.theme, m_scroll);
    m_veil = veil;
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setDuration(static_cast<int>(m_services.fade.count()));
    connect(m_fade, &QVariantAnimation::valueChanged, this, [veil](const QVariant& value) { veil->setOpacity(value.toDouble()); });
    connect(m_fade, &QVariantAnimation::finished, this, [veil] { veil->setOpacity(0); });

    m_pills->setSelection(m_tab, TabPills::Motion::jump);
    // Comes after the holder, veil and animation exist, since buildRoom() uses all three.
    buildRoom();
    connect(&m_services.pet.defaults, &Platform::Defaults::changed, this, [this] { follow(); });
}

SettingsView::~SettingsView() = default;

void SettingsView::select(Tab tab)
{
    SettingsTabs::store(m_services.pet.defaults, tab);
    follow();
}

void SettingsView::follow()
{
    const Tab stored = SettingsTabs::stored(m_services.pet.defaults);
    // Calling this again for the same tab does nothing, so select() may call it directly even if
    // the changed signal has already led here.
    if (stored == m_tab)
        return;
    m_tab = stored;
    m_pills->setSelection(m_tab);
    buildRoom();
}

void SettingsView::buildRoom()
{
    if (m_room) {
        // Later, not now: the room may be the one whose control asked for the change.
        m_room->hide();
        m_room->deleteLater();
    }
    m_room = m_services.rooms ? m_services.rooms(m_tab) : nullptr;
    m_roomSeen = false;
    m_scroll->verticalScrollBar()->setValue(0);
    if (m_room)
        m_holder->layout()->addWidget(m_room);
    if (m_services.fade.count() > 0) {
        // Settles the scroll area's geometry first; otherwise the veil would be sized to a stale
        // rectangle, above all before the first showing. A fade of zero skips all of this, and the
        // veil stays hidden.
        layout()->activate();
        m_veil->setGeometry(m_scroll->rect());
        m_veil->raise();
        m_fade->stop();
        m_fade->start();
    }
    if (isVisible())
        m_roomSeen = true;
}

bool SettingsView::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar comes back as it was; every other showing starts the
    // room afresh.
    if (event->spontaneous())
        return;
    // The constructor's room is unseen at the first showing, so it is kept. At the second the flag
    // is set and a new room is built. A tab changed while hidden clears the flag again, which
    // saves building that room twice.
    if (m_roomSeen)
        buildRoom();
    m_roomSeen = true;
    window()->raise();
    window()->activateWindow();
    m_services.pet.model.refreshLaunchesAtLogin();
}
