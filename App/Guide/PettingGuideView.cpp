/*
 * Builds the page once and afterwards only updates it from the content it is given. The
 * constructor stacks a fixed header, with disc and pet, above a body of heading, meter and
 * buttons; show() then sets texts and visibility in that body. The content is kept, because a
 * press of the main button looks up its action there.
 */
#include "App/Guide/PettingGuideView.h"

#include "App/Controls/Backdrop.h"
#include "App/Controls/Heading.h"
#include "App/Controls/LinkButton.h"
#include "App/Controls/PrimaryButton.h"
#include "App/Controls/ShadeMeter.h"
#include "App/Windows/RoomWindowChrome.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

PettingGuideView::PettingGuideView(Theme& theme, const RoundedFont& font, QWidget* pet, std::function<void()> turnOnPointer,
                                   std::function<void()> done, QWidget* parent)
    : QWidget(parent),
      m_turnOnPointer(std::move(turnOnPointer)),
      m_done(std::move(done)),
      m_pet(pet),
      m_body(new QWidget),
      m_heading(new Heading(theme, font, QString(), QString())),
      m_meter(new ShadeMeter(theme, {})),
      m_button(new PrimaryButton(theme, font, QString(), QString(), [this] { press(); })),
      m_link(new LinkButton(theme, font, QStringLiteral("Or stroke it with the pointer"), [this] {
          if (m_turnOnPointer)
              m_turnOnPointer();
      })),
      m_fade(new QGraphicsOpacityEffect(m_body)),
      m_fadeIn(new QPropertyAnimation(m_fade, "opacity", this))
{
    setFixedSize(pageSize);
    (new RoomWindowChrome(theme, this))->setGeometry(rect());

    // The header: the disc, and over it the preview's frame from 4 to 114 points below its top.
    auto* header = new QWidget;
    header->setFixedSize(Backdrop::diameter, headerHeight);
    m_backdrop = new Backdrop(theme, header);
    m_backdrop->move(0, headerHeight - Backdrop::diameter);
    // Adopted after the disc is made, as a later sibling is stacked in front of earlier ones.
    m_pet->setParent(header);
    m_pet->setGeometry((Backdrop::diameter - petFrame.width()) / 2, headerHeight - petLift - petFrame.height(), petFrame.width(),
                       petFrame.height());

    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(spacing);
    body->addWidget(m_heading);
    m_meter->setFixedWidth(meterWidth);
    body->addWidget(m_meter, 0, Qt::AlignHCenter);
    body->addWidget(m_button);
    body->addWidget(m_link, 0, Qt::AlignHCenter);
    // The effect sits on the body alone, so the disc and the pet stay solid during a fade.
    m_body->setGraphicsEffect(m_fade);
    // Qt starts this effect at 0.7, which would leave the body pale until the first fade.
    m_fade->setOpacity(1);
    m_fadeIn->setDuration(changeAnimationMs);
    m_fadeIn->setEasingCurve(QEasingCurve::OutCubic);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(paddingX, paddingTop, paddingX, paddingBottom);
    layout->setSpacing(0);
    layout->addWidget(header, 0, Qt::AlignHCenter);
    layout->addSpacing(headerGap);
    layout->addWidget(m_body);
    // Takes the height left when the meter or link is hidden, so the header keeps its place.
    layout->addStretch();
    // Must follow the layouts: setVisible(true) on a widget still without a parent would open it
    // as a window. Passing the member itself means petted cannot differ, so no fade runs.
    show(m_content);
}

void PettingGuideView::show(const PettingGuideContent& content)
{
    // Compared before m_content is overwritten, or the change would be lost.
    const bool pettedChanged = content.petted != m_content.petted;
    m_content = content;
    m_heading->setTexts(content.title(), content.caption());
    m_meter->setReading({content.lux, content.room, content.meterDark()});
    m_meter->setVisible(content.showsMeter());
    m_link->setVisible(content.showsLink());
    m_button->setTitle(PettingGuideContent::buttonTitle(content.button()));
    if (pettedChanged) {
        // Starting a running animation does nothing, so it is stopped first to fade again from 0.
        m_fadeIn->stop();
        m_fadeIn->start();
    }
}

void PettingGuideView::press()
{
    // Chosen at the press from the same button() that gave the title, so label and action match;
    // gotIt and done both run m_done. An empty function is skipped.
    const auto& action = m_content.button() == PettingGuideContent::Button::turnOnPointer ? m_turnOnPointer : m_done;
    if (action)
        action();
}
