#include "App/Menu/TrayItem.h"

#include "App/Look/Symbols.h"

#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

TrayItem::TrayItem(Theme& theme, std::function<void(QRect)> open, QObject* parent)
    : QObject(parent), m_theme(theme), m_icon(new QSystemTrayIcon(this))
{
    m_icon->setToolTip(QString::fromLatin1(title));
    // The tray shows the paw in the ink of the desktop's appearance, as its own symbols are.
    auto paint = [this] { m_icon->setIcon(pawIcon(m_theme.colour(Theme::ink))); };
    paint();
    connect(&m_theme, &Theme::appearanceChanged, this, paint);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this, open = std::move(open)](QSystemTrayIcon::ActivationReason reason) {
        // Linux trays hand a right click on as the context reason; it opens the same panel.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick
            || reason == QSystemTrayIcon::Context)
            open(m_icon->geometry());
    });
    m_icon->show();   // a no-op without a tray
}

TrayItem::~TrayItem() = default;

QIcon TrayItem::pawIcon(const QColor& colour)
{
    QIcon icon;
    const auto paw = Symbols::named(QString::fromLatin1(symbol));
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        if (paw) {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // The paw fills the square but for a small margin, centred.
            const double scale = side * 0.86 / std::max(paw->size.width(), paw->size.height());
            painter.translate((side - paw->size.width() * scale) / 2, (side - paw->size.height() * scale) / 2);
            painter.scale(scale, scale);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawPath(paw->path);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}
