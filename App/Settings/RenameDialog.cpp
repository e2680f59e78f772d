/*
 * Asks for one line of text in a window-modal dialog and reports back through two callbacks,
 * onRename with the text and onClosed at the end. The buttons and Return go through finish(),
 * while other dismissals reach the handler of QDialog::finished. Both paths share m_finished, so
 * onClosed runs at most once. present() adds the rule that a caller has one dialog shown at a
 * time.
 */
#include "App/Settings/RenameDialog.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/RoomField.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Windows/RoomWindowChrome.h"

#include <QEvent>
#include <QLineEdit>

QString RenameDialog::titleFor(const QString& name)
{
    return QStringLiteral("Rename ") + name;
}

// Qt reads "[*]" in a window title as the place of its modified mark and a doubled one as the
// literal text. A name such as "a[*]b" is therefore passed as "a[*][*]b" to show as typed.
QString RenameDialog::plainWindowTitle(const QString& text)
{
    QString title = text;
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

RenameDialog::RenameDialog(Theme& theme, const RoundedFont& font, const QString& name, const QString& newName, QWidget* parent)
    : RenameDialog(theme, font, {titleFor(name), QStringLiteral("Name"), QStringLiteral("Rename"), std::nullopt}, newName, parent)
{
}

RenameDialog::RenameDialog(Theme& theme, const RoundedFont& font, const Texts& texts, const QString& newName, QWidget* parent)
    : QDialog(parent), m_heading(new ThemedLabel(theme, texts.title, font.font(15, QFont::DemiBold), Theme::ink, ThemedLabel::Wrap::words)),
      m_field(new QLineEdit(newName)), m_frame(new RoomField(theme, font, m_field)),
      m_rename(new SoftButton(theme, font, texts.confirm, SoftButtonStyle{true})),
      m_cancel(new SoftButton(theme, font, QStringLiteral("Cancel"))), m_chrome(new RoomWindowChrome(theme, this))
{
    setWindowTitle(plainWindowTitle(texts.title));
    setWindowModality(Qt::WindowModal);
    // Qt deletes the dialog once it closes, so it must be created with new, and holders need a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(width);
    // The chrome is a child outside the layout: it is put behind the other widgets here and sized
    // by resizeEvent().
    m_chrome->lower();

    m_field->setPlaceholderText(texts.placeholder);
    m_field->selectAll();
    m_field->installEventFilter(this);
    auto* column = BoxLayout::column(this, spacing, {margin, margin, margin, margin});
    column->addWidget(m_heading);
    column->addWidget(m_frame);
    if (texts.message) {
        m_message = new ThemedLabel(theme, *texts.message, font.font(12, QFont::Normal), Theme::inkSoft, ThemedLabel::Wrap::words);
        column->addWidget(m_message);
    }
    auto* buttons = BoxLayout::row(nullptr, buttonSpacing);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_rename);
    column->addLayout(buttons);

    connect(m_rename, &QAbstractButton::clicked, this, [this] { finish(true); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { finish(true); });
    // Escape, the window's close button and any other dismissal end here too.
    connect(this, &QDialog::finished, this, [this] {
        if (!m_finished) {
            m_finished = true;
            if (onClosed)
                onClosed();
        }
    });
    m_field->setFocus();
}

// The callback keeps a reference to the caller's pointer, so that pointer must outlive the dialog.
// It compares the pointer with its own dialog and calls closed only if no newer dialog has taken
// its place.
void RenameDialog::present(QPointer<RenameDialog>& shown, RenameDialog* dialog, std::function<void()> closed)
{
    // The new dialog is the shown one before the old closes, so the old one's close leaves its
    // caller's state alone.
    const QPointer<RenameDialog> old = shown;
    shown = dialog;
    if (old)
        old->close();
    dialog->onClosed = [&shown, self = QPointer(dialog), closed = std::move(closed)] {
        if (shown == self && closed)
            closed();
    };
    dialog->show();
}

void RenameDialog::finish(bool renamed)
{
    if (m_finished)
        return;
    // Set before the callbacks and done(), because done() emits finished, whose handler would
    // otherwise call onClosed again. It also makes a second click or Return do nothing.
    m_finished = true;
    if (renamed && onRename)
        onRename(m_field->text());
    if (onClosed)
        onClosed();
    done(renamed ? QDialog::Accepted : QDialog::Rejected);
}

bool RenameDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_frame->setFocused(event->type() == QEvent::FocusIn);
    // The filter only watches the focus to update the frame; the event still goes on to the field.
    return QDialog::eventFilter(watched, event);
}

void RenameDialog::resizeEvent(QResizeEvent* event)
{
    m_chrome->resize(size());
    QDialog::resizeEvent(event);
}
