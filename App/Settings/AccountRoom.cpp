/*
 * Builds a settings column of three cards, a footer and an error line, and keeps it in step with
 * the account. A press starts an account operation as a task, and its outcome comes back through
 * the account's signals, each connected to refresh(). The build methods must run before the first
 * refresh(), which writes through the pointers they set. The two dialogs are held by guarded
 * pointers, which turn null when a dialog is deleted.
 */
#include "App/Settings/AccountRoom.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/Card.h"
#include "App/Controls/Divider.h"
#include "App/Controls/ErrorLine.h"
#include "App/Controls/RoomRow.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/TextButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Pet/PetModel.h"
#include "App/Services/Updates.h"
#include "App/Settings/RenameDialog.h"
#include "App/Settings/SensorTestRows.h"
#include "Kit/Cloud/Account.h"
#include "Kit/TaskHandle.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// The claim's and the deletion's answers show through the account; the tasks only have to run.
QCoro::Task<> claiming(Account& account, QString name)
{
    // The name is a by-value parameter, so the coroutine owns the text while the claim is
    // suspended. The account is only referred to and has to outlive the task.
    QCoro::Task<bool> claim = account.claim(std::move(name));
    co_await std::move(claim);
}

QCoro::Task<> deleting(Account& account)
{
    QCoro::Task<bool> deletion = account.deleteAccount();
    co_await std::move(deletion);
}

}   // namespace

QString AccountRoom::versionText(const QString& version, bool hasFeed)
{
    const QString development = QStringLiteral("development");
    // Without a feed "1.2" reads "1.2 (development)". The fallback text "development" already says
    // so and gets no suffix; with a feed the version is shown as it is.
    return hasFeed || version == development ? version : version + QStringLiteral(" (") + development + QStringLiteral(")");
}

QString AccountRoom::usernameTitle(const std::optional<QString>& username)
{
    return username ? QStringLiteral("@") + *username : QStringLiteral("No username yet");
}

QString AccountRoom::emailTitle(const std::optional<QString>& email)
{
    return email ? *email : QStringLiteral("Email not known yet");
}

AccountRoom::AccountRoom(Services services, QWidget* parent) : QWidget(parent), m_services(services)
{
    auto* column = BoxLayout::column(this, spacing);
    column->addWidget(buildAccountCard());
    column->addWidget(buildVersionCard());
    column->addWidget(buildHelpCard());
    column->addWidget(buildFooter());

    m_error = new ErrorLine(m_services.theme, m_services.font);
    m_errorText = m_error->text();
    column->addWidget(m_error);
    // The stretch takes the spare height, so the cards keep their own and stay at the top.
    column->addStretch();

    Account& account = m_services.account;
    // One slot serves all five signals: refresh() rereads everything it shows, so neither the
    // order nor the number of signals matters.
    const auto refreshing = [this] { refresh(); };
    connect(&account, &Account::usernameChanged, this, refreshing);
    connect(&account, &Account::sessionChanged, this, refreshing);
    connect(&account, &Account::errorChanged, this, refreshing);
    connect(&account, &Account::workingChanged, this, refreshing);
    connect(&account, &Account::stateChanged, this, refreshing);
    // update() is overloaded, and qOverload<>() picks the form without arguments. A repaint is
    // enough for the room itself, since paintEvent() asks the theme for the colour each time.
    connect(&m_services.theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    // The username and email rows were built with empty titles; this call fills them in.
    refresh();
}

AccountRoom::~AccountRoom() = default;

QWidget* AccountRoom::buildAccountCard()
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    auto* rows = new QWidget;
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = BoxLayout::column(rows, Card::spacing);
    m_change = new SoftButton(theme, font, QStringLiteral("Change…"));
    connect(m_change, &QAbstractButton::clicked, this, [this] { beginChange(); });
    m_usernameRow = new RoomRow(theme, font, QStringLiteral("at"), QString(), std::nullopt, m_change);
    column->addWidget(m_usernameRow);
    column->addWidget(new Divider(theme));
    m_emailRow = new RoomRow(theme, font, QStringLiteral("envelope.fill"), QString(), std::nullopt, nullptr);
    column->addWidget(m_emailRow);
    return new Card(theme, font, std::nullopt, rows);
}

QWidget* AccountRoom::buildVersionCard()
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    const Updates& updates = m_services.updates;
    // The text is set once, while the tab is built, and a null controller counts as no feed.
    // Updates::start() therefore has to come first for a build with a feed to show its plain
    // version.
    m_version = new ThemedLabel(theme, versionText(updates.version(), updates.controller() != nullptr), font.font(13, QFont::Medium), Theme::inkSoft);
    return new Card(theme, font, std::nullopt,
                    new RoomRow(theme, font, QStringLiteral("info.circle.fill"), QStringLiteral("Version"), std::nullopt, m_version));
}

QWidget* AccountRoom::buildHelpCard()
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    auto* rows = new QWidget;
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = BoxLayout::column(rows, Card::spacing);
    m_copy = new SoftButton(theme, font, QStringLiteral("Copy"));
    connect(m_copy, &QAbstractButton::clicked, this, [this] { copyReport(); });
    column->addWidget(new RoomRow(theme, font, QStringLiteral("laptopcomputer"), QStringLiteral("Device report"),
                                  QString::fromUtf8(reportCaption), m_copy));
    column->addWidget(new Divider(theme));
    m_sensorTest = new SensorTestRows(theme, font, m_services.model.sensorTest(), m_services.clock);
    column->addWidget(m_sensorTest);
    return new Card(theme, font, QStringLiteral("Help"), rows);
}

QWidget* AccountRoom::buildFooter()
{
    Theme& theme = m_services.theme;
    auto* footer = new QWidget;
    auto* row = BoxLayout::row(footer, 0, {footerPadding, 0, footerPadding, 0});
    m_signOut = new SoftButton(theme, m_services.font, QStringLiteral("Sign Out"));
    connect(m_signOut, &QAbstractButton::clicked, this, [this] {
        // The lambda captures the account's address and not this, so the operation needs nothing
        // of the room, which may be gone before it ends.
        TaskHandle::start(&m_services.account, [account = &m_services.account] { return account->signOut(); });
    });
    row->addWidget(m_signOut, 0, Qt::AlignVCenter);
    row->addStretch();
    m_delete = new TextButton(theme, QStringLiteral("Delete Account…"), m_services.font.font(12, QFont::DemiBold), Theme::alarm);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { confirmDelete(); });
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    return footer;
}

void AccountRoom::refresh()
{
    const Account& account = m_services.account;
    m_usernameRow->title()->setText(usernameTitle(account.username()));
    m_emailRow->title()->setText(emailTitle(account.email()));
    // Both buttons are off while the account works. beginChange() and confirmDelete() test the
    // same enabled state, so a direct call is held back just as a press is.
    m_change->setEnabled(!account.working());
    m_delete->setEnabled(!account.working());
    m_error->present(account.error());
}

void AccountRoom::copyReport()
{
    // The report is put together anew at each press, so it shows the state at that moment and not
    // when the tab was built.
    const DeviceReport report = currentReport(m_services.model, m_services.account, m_services.updates.version(), m_services.report);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(report.text());
    m_copied = true;
    m_copy->setText(QStringLiteral("Copied"));
    // The new word has another width, so the layout must ask for the size again; the reset below
    // does the same for the way back.
    m_copy->updateGeometry();
    // Every press has its own reset; the first one due ends "Copied".
    QTimer::singleShot(m_services.copied, this, [this] {
        // With the default two seconds, presses at 0 and 1.5 seconds read "Copied" until 2
        // seconds, not 3.5.
        m_copied = false;
        m_copy->setText(QStringLiteral("Copy"));
        m_copy->updateGeometry();
    });
}

void AccountRoom::beginChange()
{
    if (!m_change->isEnabled())
        return;
    // The dialog starts from the present username, or from an empty text when there is none. What
    // the user types comes back through onRename to change().
    m_newName = m_services.account.username().value_or(QString());
    auto* dialog = new RenameDialog(m_services.theme, m_services.font,
                                    {QStringLiteral("Change your username"), QStringLiteral("Username"), QStringLiteral("Change"),
                                     QString::fromUtf8(usernameRule)},
                                    m_newName, this);
    dialog->onRename = [this](const QString& typed) { change(typed); };
    RenameDialog::present(m_dialog, dialog, {});
}

// The typed text is copied into the task's lambda, because the reference need not last until the
// claim starts.
void AccountRoom::change(const QString& typed)
{
    m_newName = typed;
    // The claim belongs to the account: it runs even when the room is gone by the next turn.
    TaskHandle::start(&m_services.account, [account = &m_services.account, typed] { return claiming(*account, typed); });
}

void AccountRoom::confirmDelete()
{
    if (!m_delete->isEnabled())
        return;
    // At most one confirmation stays open. Closing the earlier box deletes it through
    // WA_DeleteOnClose and does not press its delete button, so nothing is started by replacing
    // it.
    if (m_confirm)
        m_confirm->close();
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete your account?"), QStringLiteral("Delete your account?"),
                                QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QString::fromUtf8(deleteWarning));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* remove = box->addButton(QStringLiteral("Delete Account"), QMessageBox::DestructiveRole);
    // Enter and Escape both land on Cancel: it is the default button, and Qt takes the one button
    // with the reject role for Escape. Neither key alone deletes the account.
    box->setDefaultButton(box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    // Bound to the button's own click, so no other way of closing the box starts the deletion. The
    // room is the connection's context and ends it when destroyed, while a task already started
    // holds only the account.
    connect(remove, &QAbstractButton::clicked, this, [account = &m_services.account] {
        TaskHandle::start(account, [account] { return deleting(*account); });
    });
    m_confirm = box;
    box->open();   // no loop of its own: the buttons answer
}

void AccountRoom::paintEvent(QPaintEvent*)
{
    // Qt paints children after their parent, so this fill lies beneath the cards.
    QPainter(this).fillRect(rect(), m_services.theme.colour(Theme::paper));
}
