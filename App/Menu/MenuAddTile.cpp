/*
 * Paints a button with a dashed circle above the word "Add", holding either a plus or a turning
 * arc. The busy flag chooses between them, and while it is set a looping animation supplies the
 * arc's angle and requests each repaint.
 */
#include "App/Menu/MenuAddTile.h"

#include "App/Look/RoundedFont.h"
#include "App/Menu/MenuAvatar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

MenuAddTile::MenuAddTile(Theme& theme, const RoundedFont& font, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_plus(Symbols::named(QStringLiteral("plus"))), m_font(font.font(11, QFont::Medium)),
      m_spin(new QVariantAnimation(this))
{
    setToolTip(QStringLiteral("Import a photo of your pet"));
    setAccessibleName(QStringLiteral("Add a pet from a photo"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(MenuAvatar::nameWidth, MenuAvatar::side + 4 + int(std::ceil(QFontMetricsF(m_font).height())));
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(900);
    // A loop count of -1 keeps the animation turning until setBusy stops it.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void MenuAddTile::setBusy(bool busy)
{
    m_busy = busy;
    // A disabled button takes no clicks, so a second import cannot be started from here during the
    // first.
    setEnabled(!busy);
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void MenuAddTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF square((width() - MenuAvatar::side) / 2.0, 2, MenuAvatar::side, MenuAvatar::side);
    QPen dashed(m_theme.colour(Theme::inkSoft, 0.5), 1.5);
    // Dividing by the width of 1.5 gives dashes 4 long with gaps of 3.
    dashed.setDashPattern({4 / 1.5, 3 / 1.5});   // in units of the pen's width
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen's width, which keeps the stroke inside the square.
    painter.drawEllipse(square.adjusted(0.75, 0.75, -0.75, -0.75));
    if (m_busy) {
        painter.setPen(QPen(m_theme.colour(Theme::inkSoft), 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc(square.center() - QPointF(8, 8), QSizeF(16, 16));
        // Angles are in sixteenths of a degree and grow anticlockwise, so the minus sign turns the
        // arc clockwise: 90 degrees gives -1440. The span of 270 degrees leaves a quarter open.
        painter.drawArc(arc, int(-m_spin->currentValue().toDouble() * 16), 270 * 16);
    } else if (m_plus) {
        Symbols::paint(painter, *m_plus, square.center(), 15, QFont::Bold, m_theme.colour(Theme::berry));
    }
    painter.setFont(m_font);
    painter.setPen(m_theme.colour(Theme::inkSoft));
    painter.drawText(QRectF(0, square.bottom() + 4, width(), height()), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Add"));
}
