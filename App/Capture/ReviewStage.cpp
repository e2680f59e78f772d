/*
 * Shows the finished hand with the pet and reports the user's choice through two callbacks. The
 * panel widget only reserves space in the layout; the stage paints the background and both
 * pictures itself, at places worked out from the panel's geometry. The pet hangs from the hand's
 * rectangle, so moving or resizing the hand moves the pet too.
 */
#include "App/Capture/ReviewStage.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/SoftButton.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Scales up as well as down, keeping the proportions: a picture of 220 by 200 within 110 by 150
// becomes 110 by 100.
QSizeF fitted(QSizeF picture, QSizeF within)
{
    if (picture.isEmpty())
        return {};
    return picture.scaled(within, Qt::KeepAspectRatio);
}

}   // namespace

// A null pet picture is stored as no pet, so the geometry and the painting need just one test.
// Both callbacks must be set, as the clicks call them without a check.
ReviewStage::ReviewStage(Theme& theme, const RoundedFont& font, QImage hand, std::optional<QImage> pet, std::function<void()> retake,
                         std::function<void()> use, QWidget* parent)
    : QWidget(parent),
      m_hand(std::move(hand)),
      m_pet(pet && !pet->isNull() ? std::move(pet) : std::nullopt),
      m_panel(new QWidget),
      m_retake(new SoftButton(theme, font, QStringLiteral("Retake"))),
      m_use(new SoftButton(theme, font, QStringLiteral("Use this hand"), {.prominent = true}))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_panel->setFixedHeight(panelHeight);
    m_panel->setAccessibleName(QStringLiteral("Your hand, drawn from the photo"));
    m_retake->setShortcut(QKeySequence(Qt::Key_Escape));
    m_use->setShortcut(QKeySequence(Qt::Key_Return));
    connect(m_retake, &QAbstractButton::clicked, this, [retake = std::move(retake)] { retake(); });
    connect(m_use, &QAbstractButton::clicked, this, [use = std::move(use)] { use(); });

    QVBoxLayout* column = BoxLayout::column(this, spacing);
    column->addStretch();
    column->addWidget(m_panel);
    auto* row = new QWidget;
    QHBoxLayout* buttons = BoxLayout::row(row, 10);
    buttons->addWidget(m_retake);
    buttons->addWidget(m_use);
    column->addWidget(row, 0, Qt::AlignHCenter);
    column->addStretch();
}

QRectF ReviewStage::panel() const
{
    return QRectF(m_panel->geometry());
}

QRectF ReviewStage::handRect() const
{
    const QRectF area = panel();
    const QSizeF hand = fitted(QSizeF(m_hand.size()), handBox);
    // Hand and pet are centred as one block, with the overlap counted once. A hand 150 high adds
    // 96 - 26 = 70 for the pet, 220 in all, so it starts 20 below the top of the 260 panel and the
    // pet ends 20 above its bottom.
    const double petShown = m_pet ? petHeight - overlap : 0;
    const double top = area.center().y() - (hand.height() + petShown) / 2;
    return {QPointF(area.center().x() - hand.width() / 2, top), hand};
}

std::optional<QRectF> ReviewStage::petRect() const
{
    if (!m_pet)
        return std::nullopt;
    const QRectF hand = handRect();
    // The height is fixed and the width follows the picture's proportions: 200 by 100 is drawn 192
    // wide. The lower bound of 1 keeps the division from zero.
    const QSizeF pet(petHeight * m_pet->width() / std::max(1, m_pet->height()), petHeight);
    return QRectF(QPointF(panel().center().x() - pet.width() / 2, hand.bottom() - overlap), pet);
}

void ReviewStage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(panel(), radius, radius);
    painter.fillPath(shape, panelColour);
    // The hand is drawn last: it lies over the pet, as it does when it strokes it.
    if (const std::optional<QRectF> pet = petRect())
        painter.drawImage(*pet, *m_pet);
    painter.drawImage(handRect(), m_hand);
}
