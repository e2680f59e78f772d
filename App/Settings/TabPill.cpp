/*
 * Draws one tab button by hand as a centred run of symbol, title and optional badge. labelWidth()
 * is the shared measure: sizeHint(), placeBadge() and paintEvent() all start from it, so a change
 * to the run's parts must be made there and in the painting alike. The badge is a child widget
 * placed by geometry, while the symbol and title are painted.
 */
#include "App/Settings/TabPill.h"

#include "App/Controls/CountBadge.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Symbols.h"
#include "App/Look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Symbol sizes are relative to the font size, so a symbol 1.2 wide takes 1.2 * 13 = 15.6. An
// unknown name takes no width.
double symbolWidth(const QString& name)
{
    const std::optional<Symbol> symbol = Symbols::named(name);
    return symbol ? symbol->size.width() * TabPill::fontSize : 0;
}

}   // namespace

TabPill::TabPill(Theme& theme, const RoundedFont& font, SettingsTab tab, QWidget* parent)
    : QAbstractButton(parent),
      m_theme(theme),
      m_tab(tab),
      m_font(font.font(fontSize, QFont::DemiBold)),
      m_title(SettingsTabs::title(tab)),
      m_badge(new CountBadge(theme, font, this))
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setText(m_title);
    setAccessibleName(m_title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_badge->hide();
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

void TabPill::setBadge(std::optional<int> count)
{
    // The count is set before the badge is measured, because placeBadge() relies on its size hint.
    if (count)
        m_badge->setCount(*count, QStringLiteral("%1 waiting").arg(*count));
    m_badge->setVisible(count.has_value());
    placeBadge();
    update();
}

double TabPill::labelWidth() const
{
    double width = symbolWidth(SettingsTabs::symbol(m_tab)) + iconSpacing + QFontMetricsF(m_font).horizontalAdvance(m_title);
    // isHidden() asks whether the badge itself was hidden, not whether it is on screen, so the
    // width is right even before the window is shown.
    if (!m_badge->isHidden())
        width += badgeSpacing + m_badge->sizeHint().width();
    return width;
}

QSize TabPill::sizeHint() const
{
    const double text = QFontMetricsF(m_font).height();
    const double badge = m_badge->isHidden() ? 0 : m_badge->sizeHint().height();
    return {int(std::ceil(labelWidth())), int(std::ceil(std::max(text, badge))) + 2 * verticalPadding};
}

QSize TabPill::minimumSizeHint() const
{
    return sizeHint();
}

void TabPill::resizeEvent(QResizeEvent*)
{
    placeBadge();
}

void TabPill::placeBadge()
{
    if (m_badge->isHidden())
        return;
    const QSize badge = m_badge->sizeHint();
    // The badge ends where the centred run ends: in a pill 120 wide with a run of 90 and a badge
    // of 20, left is 15 + 90 - 20 = 85.
    const double left = (width() - labelWidth()) / 2 + labelWidth() - badge.width();
    m_badge->setGeometry(int(std::round(left)), (height() - badge.height()) / 2, badge.width(), badge.height());
}

void TabPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QColor colour = m_theme.colour(isChecked() ? Theme::berry : Theme::inkSoft);
    const QFontMetricsF metrics(m_font);
    const QString symbolName = SettingsTabs::symbol(m_tab);
    const double icon = symbolWidth(symbolName);
    double x = (width() - labelWidth()) / 2;
    const double middle = height() / 2.0;
    if (const std::optional<Symbol> symbol = Symbols::named(symbolName))
        Symbols::paint(painter, *symbol, QPointF(x + icon / 2, middle), fontSize, QFont::DemiBold, colour);
    x += icon + iconSpacing;
    painter.setFont(m_font);
    painter.setPen(colour);
    // drawText() takes the baseline. With a middle of 14, ascent 12 and descent 4 it falls at 18,
    // so the text spans 6 to 22, evenly about the middle.
    painter.drawText(QPointF(x, middle + (metrics.ascent() - metrics.descent()) / 2), m_title);
}
