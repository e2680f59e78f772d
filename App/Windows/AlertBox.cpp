/*
 * A modal question with a column of buttons and, if asked for, a "don't ask again" kind of switch.
 * The constructor builds everything from top to bottom; run() then blocks in exec() until answer()
 * notes the pressed button and closes the dialog, and returns that button's index with the
 * switch's state. Indexes follow the order of the given button texts, so callers put the default
 * answer first and the cancel answer last.
 */
#include "App/Windows/AlertBox.h"

#include "App/Controls/PrimaryButton.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Controls/ToggleSwitch.h"
#include "App/Look/RoundedFont.h"
#include "App/Windows/RoomWindowChrome.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

AlertBox::AlertBox(Theme& theme, const RoundedFont& font, const QString& message, const QString& informativeText,
                   const QStringList& buttons, const QString& suppression, QWidget* parent)
    : QDialog(parent),
      m_message(new ThemedLabel(theme, message, font.font(messageSize, QFont::Bold), Theme::ink, ThemedLabel::Wrap::words)),
      m_informative(new ThemedLabel(theme, informativeText, font.font(informativeSize, QFont::Normal), Theme::inkSoft,
                                    ThemedLabel::Wrap::words))
{
    setWindowTitle(QStringLiteral("Tessiv"));
    setModal(true);
    new RoomWindowChrome(theme, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    // The dialog keeps to the size its contents ask for, so it grows with the wrapped texts and
    // cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (ThemedLabel* label : {m_message, m_informative}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFixedWidth(width - 2 * margin);   // the alert's width; the texts wrap within it
        layout->addWidget(label);
    }
    // A hidden label takes no room in the layout, so an empty text leaves no gap.
    m_informative->setVisible(!informativeText.isEmpty());

    // Without a suppression text no switch is made, and run() reports it as off.
    if (!suppression.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(buttonSpacing);
        m_suppression = new ToggleSwitch(theme, suppression);
        m_suppression->setCheckable(true);
        auto* label = new ThemedLabel(theme, suppression, font.font(informativeSize, QFont::Normal), Theme::ink);
        row->addStretch();
        row->addWidget(m_suppression);
        row->addWidget(label);
        row->addStretch();
        layout->addLayout(row);
    }

    auto* stack = new QVBoxLayout;
    stack->setSpacing(buttonSpacing);
    for (int i = 0; i < buttons.size(); ++i) {
        QAbstractButton* button = nullptr;
        if (i == 0) {
            // The default answer, also on Return.
            auto* primary = new PrimaryButton(theme, font, buttons[i], QString(), [this] { answer(0); });
            button = primary->button();
            stack->addWidget(primary);
        } else {
            button = new SoftButton(theme, font, buttons[i]);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The index is captured by value, since the loop variable is gone by the time of the
            // click.
            connect(button, &QAbstractButton::clicked, this, [this, i] { answer(i); });
            stack->addWidget(button);
        }
        m_buttons.push_back(button);
    }
    // Joining the dialog's layout gives the stack's widgets the dialog as their parent, which then
    // owns them.
    layout->addLayout(stack);
}

void AlertBox::answer(int button)
{
    // Noted before accept(), which ends the exec() that run() is waiting in.
    m_pressed = button;
    accept();
}

Dialogs::Answer AlertBox::run()
{
    // Forgets an earlier answer, so that closing the box on a second run is not taken for the
    // button pressed in the first.
    m_pressed.reset();
    exec();
    // Escape and the window's close button answer with the last button, the cancel one.
    const int button = m_pressed.value_or(static_cast<int>(m_buttons.size()) - 1);
    // With three buttons, Escape gives 3 - 1 = 2. With none it would give -1, which is raised to
    // 0. The switch's state is returned whichever way the box was closed, so a caller that should
    // ignore it on cancel has to check the button.
    return {std::max(button, 0), m_suppression && m_suppression->isChecked()};
}
