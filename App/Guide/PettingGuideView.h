#pragma once

// The petting guide's page: the pet in front of its round backdrop, the heading, the shade meter
// while the sensor can be used, the main button and the pointer link. It lays out and paints a
// PettingGuideContent and holds no rule of its own; the pet preview is any widget its caller gives.

#include "App/Guide/PettingGuideContent.h"
#include "App/Look/Theme.h"

#include <QSize>
#include <QWidget>

#include <functional>

class Heading;
class LinkButton;
class PrimaryButton;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class RoundedFont;
class ShadeMeter;

class PettingGuideView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize pageSize{380, 500};
    static constexpr int paddingX = 32;
    static constexpr int paddingTop = 44;   // under the window's title
    static constexpr int paddingBottom = 26;
    static constexpr int headerHeight = 128;
    static constexpr int headerGap = 18;
    static constexpr int spacing = 18;
    static constexpr QSize petFrame{128, 110};
    static constexpr int petLift = 14;      // the preview's frame ends this far above the disc's bottom
    static constexpr int meterWidth = 220;
    static constexpr int changeAnimationMs = 350;

    // Takes ownership of pet. turnOnPointer and done run from the buttons.
    PettingGuideView(Theme& theme, const RoundedFont& font, QWidget* pet, std::function<void()> turnOnPointer,
                     std::function<void()> done, QWidget* parent = nullptr);

    [[nodiscard]] const PettingGuideContent& content() const { return m_content; }
    // A change of petted fades the new texts and controls in.
    void show(const PettingGuideContent& content);
    using QWidget::show;

    [[nodiscard]] QWidget* pet() const { return m_pet; }
    [[nodiscard]] QWidget* backdrop() const { return m_backdrop; }
    [[nodiscard]] Heading* heading() const { return m_heading; }
    [[nodiscard]] ShadeMeter* meter() const { return m_meter; }
    [[nodiscard]] PrimaryButton* button() const { return m_button; }
    [[nodiscard]] LinkButton* link() const { return m_link; }

private:
    void press();

    PettingGuideContent m_content;
    std::function<void()> m_turnOnPointer;
    std::function<void()> m_done;
    QWidget* m_pet;
    QWidget* m_backdrop;
    QWidget* m_body;
    Heading* m_heading;
    ShadeMeter* m_meter;
    PrimaryButton* m_button;
    LinkButton* m_link;
    QGraphicsOpacityEffect* m_fade;
    QPropertyAnimation* m_fadeIn;
};
