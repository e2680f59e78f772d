/*
 * Lays out the tab pills by hand and moves a single highlight widget behind them. Clicks and
 * shortcuts only call m_select; the checked pill and the highlight change when the owner answers
 * through setSelection(). pillRect() is the one source of positions, used for the pills, for the
 * end of a slide and for the highlight at rest. The badge follows the friends list through
 * showBadge().
 */
#include "App/Settings/TabPills.h"

#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Look/WarmShadow.h"
#include "App/Settings/TabPill.h"
#include "Kit/Cloud/Friends.h"

#include <QEasingCurve>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QShortcut>

#include <algorithm>

namespace {

// A corner radius of half the height makes both ends full half circles.
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, colour);
}

// The selected pill's capsule, behind the pills.
class Highlight : public QWidget {
public:
    Highlight(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        fillCapsule(painter, QRectF(rect()), m_theme.colour(Theme::surface));
    }

private:
    Theme& m_theme;
};

}   // namespace

std::optional<int> TabPills::badgeCount(std::size_t incoming)
{
    return incoming == 0 ? std::nullopt : std::optional(static_cast<int>(incoming));
}

// The highlight is created before the pills, and later siblings stack above earlier ones, so it
// stays behind them.
TabPills::TabPills(Theme& theme, const RoundedFont& font, Friends& friends, std::function<void(SettingsTab)> select, QWidget* parent)
    : QWidget(parent),
      m_theme(theme),
      m_friends(friends),
      m_select(std::move(select)),
      m_highlight(new Highlight(theme, this)),
      m_slide(new QPropertyAnimation(m_highlight, "geometry", this))
{
    addWarmShadow(*m_highlight, highlightShadowOpacity, highlightShadowRadius, highlightShadowDrop);
    m_slide->setDuration(slideMs);
    // A spring this well damped barely overshoots; an ease-out comes to rest the same way.
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    for (const SettingsTab tab : SettingsTabs::all) {
        auto* made = new TabPill(theme, font, tab, this);
        m_pills[static_cast<std::size_t>(tab)] = made;
        connect(made, &QAbstractButton::clicked, this, [this, tab] {
            // A checkable button toggles itself on a click, so pressing the selected pill would
            // uncheck it. This puts the check back to match m_selection before the owner is asked.
            pill(tab)->setChecked(tab == m_selection);   // the window decides what is checked
            if (m_select)
                m_select(tab);
        });
        // Positions count from one, so the first tab answers to Ctrl+1.
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + SettingsTabs::position(tab))), this);
        connect(shortcut, &QShortcut::activated, this, [this, tab] {
            if (m_select)
                m_select(tab);
        });
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pill(m_selection)->setChecked(true);
    connect(&m_friends, &Friends::peopleChanged, this, [this] { showBadge(); });
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    showBadge();
}

void TabPills::showBadge()
{
    pill(SettingsTab::friends)->setBadge(badgeCount(m_friends.incoming().size()));
    // No layout manages the pills, so the row itself must announce that a badge has changed its
    // size hint.
    updateGeometry();
}

void TabPills::setSelection(SettingsTab tab, Motion motion)
{
    const bool changed = tab != m_selection;
    m_selection = tab;
    for (const SettingsTab each : SettingsTabs::all)
        pill(each)->setChecked(each == tab);
    const QRect target = pillRect(tab);
    // Stopping first keeps a running slide from overwriting the geometry set below. A new slide
    // starts from wherever the highlight is, so a quick second choice does not make it leap back.
    // An unchanged tab or a hidden row places it at once.
    m_slide->stop();
    if (changed && motion == Motion::slide && isVisible()) {
        m_slide->setStartValue(m_highlight->geometry());
        m_slide->setEndValue(target);
        m_slide->start();
    } else {
        m_highlight->setGeometry(target);
    }
}

QRect TabPills::pillRect(SettingsTab tab) const
{
    const int count = static_cast<int>(SettingsTabs::all.size());
    const int inner = width() - 2 * padding - (count - 1) * spacing;
    const int index = SettingsTabs::position(tab) - 1;
    // The row's width is shared out equally; the pixels left over go to the first pills.
    const int share = inner / count;
    // With four tabs and a width of 421, inner is 421 - 8 - 12 = 401, so share is 100 and extra is
    // 1. The first pill starts at 4 and is 101 wide; the second starts at 4 + 104 + 1 = 109 and is
    // 100 wide.
    const int extra = inner % count;
    const int left = padding + index * (share + spacing) + std::min(index, extra);
    return {left, padding, share + (index < extra ? 1 : 0), height() - 2 * padding};
}

QSize TabPills::sizeHint() const
{
    int widest = 0, tallest = 0;
    for (const TabPill* each : m_pills) {
        widest = std::max(widest, each->sizeHint().width());
        tallest = std::max(tallest, each->sizeHint().height());
    }
    const int count = static_cast<int>(m_pills.size());
    // Every pill gets an equal share, so the widest one sets the width for all: four pills of at
    // most 90 by 30 ask for 360 + 12 + 8 = 380 by 38.
    return {count * widest + (count - 1) * spacing + 2 * padding, tallest + 2 * padding};
}

void TabPills::resizeEvent(QResizeEvent*)
{
    for (const SettingsTab tab : SettingsTabs::all)
        pill(tab)->setGeometry(pillRect(tab));
    if (m_slide->state() != QAbstractAnimation::Running)
        m_highlight->setGeometry(pillRect(m_selection));
}

void TabPills::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillCapsule(painter, QRectF(rect()), m_theme.colour(Theme::wash, washOpacity));
}
