/*
 * Builds a row of moon symbol and two lines of text over a tinted card, and shows or hides it as a
 * whole through one opacity effect. A call to present compares the wanted state with the last one
 * and starts the fade; when a fade ends at zero, the finished handler hides the widget.
 */
#include "App/Menu/AFKNotice.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/SymbolIcon.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>

AFKNotice::AFKNotice(Theme& theme, const RoundedFont& font, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_opacity(new QGraphicsOpacityEffect(this)), m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
{
    auto* layout = BoxLayout::row(this, 9, {11, 8, 11, 8});
    auto* symbol = new QWidget;
    auto* symbolColumn = BoxLayout::column(symbol, 0, {0, 1, 0, 0});
    symbolColumn->addWidget(new SymbolIcon(theme, QStringLiteral("moon.zzz.fill"), {13, QFont::DemiBold, Theme::caution}, QSize(15, 15)));
    symbolColumn->addStretch();
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(theme, QStringLiteral("AFK detected, XP cut to 1/10"), font.font(12, QFont::Bold), Theme::caution));
    m_hint = new ThemedLabel(theme, QString(), font.font(11, QFont::Medium), Theme::inkSoft, ThemedLabel::Wrap::words);
    texts->addWidget(m_hint);
    layout->addLayout(texts, 1);
    m_opacity->setOpacity(1);
    setGraphicsEffect(m_opacity);
    m_fade->setDuration(fadeMs);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // A fade in finishes here too, at opacity 1, and must leave the notice visible.
        if (m_opacity->opacity() == 0)
            hide();
    });
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void AFKNotice::present(const std::optional<QString>& hint)
{
    // Without a hint the old text stays, so it remains readable while the notice fades out.
    if (hint)
        m_hint->setText(*hint);
    setAccessibleName(QStringLiteral("AFK detected, XP cut to 1/10, ") + m_hint->text());
    const bool wanted = hint.has_value();
    // Off screen the change is made at once; on screen it fades.
    if (!window()->isVisible()) {
        // A fade still running would go on changing the opacity, and could hide the notice when it
        // ended.
        m_fade->stop();
        m_opacity->setOpacity(1);
        setVisible(wanted);
        m_wanted = wanted;
        return;
    }
    // A repeated call has already updated the text and leaves a running fade undisturbed.
    if (wanted == m_wanted)
        return;
    if (wanted)
        show();
    m_fade->stop();
    // Starting from the current opacity avoids a jump when a fade is reversed midway: one stopped
    // at 0.4 goes on from 0.4.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(wanted ? 1.0 : 0.0);
    m_fade->start();
    m_wanted = wanted;
}

void AFKNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.colour(Theme::honey, 0.16));
    painter.drawRoundedRect(QRectF(rect()), 11, 11);
}
