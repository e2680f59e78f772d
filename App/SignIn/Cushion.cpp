/*
 * Draws the sign-in decoration in two stacked children: a Backdrop and, created after it and so
 * above it, a front layer that paints the shadow and then the picture. The front holds no picture
 * itself; it asks its Cushion for the image and for pictureRect() at each paint.
 */
#include "App/SignIn/Cushion.h"

#include "App/Controls/Backdrop.h"
#include "Kit/Pet/DefaultPet.h"

#include <QPainter>

namespace {

// What lies on the disc: the cushion's soft shadow and the cat. A child of its own so that it is
// drawn over the disc.
class CushionFront : public QWidget {
public:
    explicit CushionFront(Cushion& cushion, Theme& theme) : QWidget(&cushion), m_cushion(cushion), m_theme(theme)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QColor shadow = m_theme.colour(Theme::ink);
        shadow.setAlphaF(0.1f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        const QSizeF size = Cushion::shadowSize;
        // Measured from the bottom edge: the shadow spans 128 - 18 - 9 = 101 to 110, and the cat,
        // painted after it, ends at 106 and so overlaps it.
        painter.drawEllipse(QRectF((width() - size.width()) / 2, height() - Cushion::shadowLift - size.height(), size.width(), size.height()));
        if (const auto& picture = m_cushion.picture())
            painter.drawImage(m_cushion.pictureRect(), *picture);
    }

private:
    Cushion& m_cushion;
    Theme& m_theme;
};

}   // namespace

Cushion::Cushion(Theme& theme, QWidget* parent) : Cushion(theme, dedur(), parent) {}

Cushion::Cushion(Theme& theme, std::optional<QImage> picture, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_picture(std::move(picture))
{
    setFixedSize(Backdrop::diameter, cushionHeight);
    new Backdrop(theme, this);
    auto* front = new CushionFront(*this, theme);
    front->setGeometry(rect());
    connect(&m_theme, &Theme::appearanceChanged, front, qOverload<>(&QWidget::update));
}

const std::optional<QImage>& Cushion::dedur()
{
    // Drawn once, thread-safely, and never changed afterwards.
    static const std::optional<QImage> picture = DefaultPet::image(pictureSize);
    return picture;
}

QRectF Cushion::pictureRect() const
{
    // An empty rectangle here also keeps the division below from meeting a zero height.
    if (!m_picture || m_picture->isNull() || m_picture->height() == 0)
        return {};
    // The height is fixed and the width follows the picture's proportions: 240 by 120 pixels
    // becomes 168 by 84 points.
    const double width = petHeight * m_picture->width() / m_picture->height();
    return {(this->width() - width) / 2, cushionHeight - petLift - petHeight, width, petHeight};
}
