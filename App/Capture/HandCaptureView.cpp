/*
 * Lays out the capture page as a fixed header, a changing middle and a Cancel button, and swaps
 * the middle whenever the model's stage changes. showStage reads the stage and builds a live
 * picture, a review or a message card for it; the buttons in these call back into the model, whose
 * next stage change leads to showStage again. The view keeps no stage of its own, just the widget
 * now shown.
 */
#include "App/Capture/HandCaptureView.h"

#include "App/Capture/LiveStage.h"
#include "App/Capture/ReviewStage.h"
#include "App/Capture/Stage.h"
#include "App/Capture/StageContent.h"
#include "App/Controls/BoxLayout.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Settings/DefaultPetImage.h"
#include "App/Windows/RoomWindowChrome.h"

#include <QVBoxLayout>

namespace {

using Kind = HandCaptureModel::Stage::Kind;

bool showsCamera(Kind kind)
{
    // Both kinds share one LiveStage, so going from live to processing does not rebuild it.
    return kind == Kind::live || kind == Kind::processing;
}

}   // namespace

HandCaptureView::HandCaptureView(HandCaptureModel& model, Theme& theme, const RoundedFont& font, DefaultPetImage& pet, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_theme(theme),
      m_font(font),
      m_pet(pet),
      m_cancel(new SoftButton(theme, font, QStringLiteral("Cancel")))
{
    setFixedSize(pageSize);
    (new RoomWindowChrome(theme, this))->resize(pageSize);
    QVBoxLayout* column = BoxLayout::column(this, spacing, {18, 30, 18, 18});

    auto* header = new QWidget;
    QVBoxLayout* lines = BoxLayout::column(header, 4, {20, 0, 20, 0});
    lines->addWidget(new ThemedLabel(theme, title, font.font(20, QFont::Bold), Theme::ink), 0, Qt::AlignHCenter);
    auto* explanation = new ThemedLabel(theme, caption, font.font(12, QFont::Normal), Theme::inkSoft, ThemedLabel::Wrap::words);
    explanation->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lines->addWidget(explanation);
    column->addWidget(header);

    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_model.finish(std::nullopt); });
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);

    connect(&model, &HandCaptureModel::stageChanged, this, &HandCaptureView::showStage);
    // The signal reports later changes, so the stage the model is already in has to be shown by
    // hand.
    showStage();
}

void HandCaptureView::showStage()
{
    const HandCaptureModel::Stage& stage = m_model.stage();
    // The live picture stays while the photo is painted, its veil drawn over it.
    if (m_content && showsCamera(stage.kind) && qobject_cast<LiveStage*>(m_content))
        return;
    QWidget* next = nullptr;
    if (showsCamera(stage.kind)) {
        next = new LiveStage(m_model, m_theme, m_font);
    } else if (stage.kind == Kind::review && stage.hand) {
        // Copied because stage refers to the model's own value, which may have changed by the time
        // the button is clicked.
        const PaintedHand hand = *stage.hand;
        next = new ReviewStage(
            m_theme, m_font, hand.image, m_pet.shared(), [this] { m_model.startCamera(); }, [this, hand] { m_model.finish(hand); });
    } else if (const std::optional<StageContent> card = stageContent(stage)) {
        std::vector<QWidget*> actions;
        // A card without an action gets no button; any action other than openSettings starts the
        // camera again.
        if (card->action != StageContent::Action::none) {
            auto* button = new SoftButton(m_theme, m_font, card->buttonTitle, {.prominent = true});
            const StageContent::Action action = card->action;
            connect(button, &QAbstractButton::clicked, this, [this, action] {
                if (action == StageContent::Action::openSettings)
                    m_model.openPrivacySettings();
                else
                    m_model.startCamera();
            });
            actions.push_back(button);
        }
        next = new Stage(m_theme, m_font, card->symbol, card->title, card->caption, actions);
    }
    // The cast holds because the constructor installed a QVBoxLayout as this widget's layout.
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (m_content) {
        column->removeWidget(m_content);
        // The change often begins in a click on a button inside this content, as with a retake:
        // startCamera changes the stage and leads here while the button is still emitting.
        // Deleting at once would destroy it in mid-signal, so deletion waits for the event loop
        // and the old content is hidden meanwhile.
        m_content->deleteLater();
        m_content->hide();
    }
    m_content = next;
    // Index 1 lies between the header at 0 and Cancel, and the stretch of 1 gives the content the
    // spare height. A stage with nothing to show leaves the middle empty.
    if (m_content)
        column->insertWidget(1, m_content, 1);
    // A hidden button's shortcut does not fire, so during a review Escape does not cancel through
    // this button.
    m_cancel->setVisible(stage.kind != Kind::review);
}
