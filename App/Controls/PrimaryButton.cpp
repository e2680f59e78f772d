/*
 * Wraps a SoftButton in a margin and leads mouse clicks and both keys through its clicked signal
 * to press(), which runs the stored action. Title and busy state are kept here, and refresh()
 * carries them over to the inner button.
 */
#include "App/Controls/PrimaryButton.h"

#include "App/Controls/SoftButton.h"

#include <QShortcut>
#include <QVBoxLayout>

PrimaryButton::PrimaryButton(Theme& theme, const RoundedFont& font, QString title, QString busyTitle, std::function<void()> action,
                             QWidget* parent)
    : QWidget(parent),
      m_title(std::move(title)),
      m_busyTitle(std::move(busyTitle)),
      m_action(std::move(action)),
      m_button(new SoftButton(theme, font, m_title, SoftButtonStyle{true}))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, margin, 0, margin);
    // The layout makes this widget the button's parent, and so its owner.
    layout->addWidget(m_button);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_button, &QAbstractButton::clicked, this, &PrimaryButton::press);
    // The window's default action. A disabled button is not pressed by it either.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Qt reports the main Return key and the keypad's Enter as different keys, so each gets a
        // shortcut.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_button->isEnabled())
                m_button->click();
        });
    }
}

void PrimaryButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    refresh();
}

void PrimaryButton::setTitle(const QString& title)
{
    m_title = title;
    refresh();
}

void PrimaryButton::refresh()
{
    m_button->setText(label(m_title, m_busyTitle, m_busy));
    // Sets only the inner button's own flag: if this whole widget was disabled by a caller, the
    // button stays disabled when busy ends.
    m_button->setEnabled(!m_busy);
    m_button->updateGeometry();
}

void PrimaryButton::press()
{
    if (m_action)
        m_action();
}
