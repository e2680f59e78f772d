/*
 * Shows the friends model as a column of cards and passes the user's actions back to it. Model
 * signals lead to refresh(), which rebuilds the request, friend and blocked lists when their
 * snapshot changed, then brings the status line and the buttons up to date. Actions run as tasks
 * tied to the model, so they outlast this widget, and their results come back through the same
 * signals. Polls and board loads are tied instead to m_visit, an object that lives from show to
 * hide; deleting it ends the polling.
 */
#include "App/Settings/FriendsRoom.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/Card.h"
#include "App/Controls/Divider.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/Spinner.h"
#include "App/Controls/SymbolButton.h"
#include "App/Controls/SymbolIcon.h"
#include "App/Controls/TextButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Settings/AddField.h"
#include "App/Settings/BoardCard.h"
#include "App/Settings/DefaultPetImage.h"
#include "App/Settings/FriendPets.h"
#include "App/Settings/PersonRow.h"
#include "Kit/Clock.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/Friends.h"
#include "Kit/MainThread.h"
#include "Kit/TaskHandle.h"
#include "Platform/Defaults/Defaults.h"

#include <QHideEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <time.h>

namespace {

constexpr int statusSpacing = 5;
constexpr int statusSymbolSide = 14;
constexpr int spinnerHeight = 24;

// Seconds on the clock that goes on counting while the computer is suspended.
double bootSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The request's answer shows through the model; the field is emptied only when it went out.
QCoro::Task<> sending(Friends& friends, QString typed, QPointer<QLineEdit> field)
{
    QCoro::Task<bool> add = friends.add(std::move(typed));
    const bool sent = co_await std::move(add);
    // The room may have been destroyed while the request was out, so the guarded pointer is tested
    // before the field is touched. A refused name stays in the field to be corrected.
    if (sent && field)
        field->clear();
}

// Polls, then hands the wait for the next poll to `next` while the visit lasts.
QCoro::Task<> polling(Friends& friends, QPointer<QObject> visit, std::function<void(QObject&)> next)
{
    co_await friends.poll();
    // The visit can end while the poll is awaited; the chain then stops here, and the next visit
    // starts its own.
    if (visit)
        next(*visit);
}

// Narrows the range from both ends and copies once: two spaces, "ab" and a space give from 2 and
// to 4. In a text of nothing but blanks from meets to, and the result is empty. Other kinds of
// white space stay.
QString trimmedOfSpaces(const QString& text)
{
    qsizetype from = 0, to = text.size();
    const auto space = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && space(text[from]))
        ++from;
    while (to > from && space(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

}   // namespace

// What the lists were last built from: a poll that changes nothing leaves the rows, and an opened
// friend's pets, as they are.
struct FriendsRoom::Shown {
    std::vector<FriendEntry> people;
    std::optional<Uuid> open;
    bool showBlocked = false;
    // Kept in the snapshot because the end of the first load can change the friends card from
    // spinner to note while the people stay the same, namely none.
    bool spinner = false;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// The timer is a child of the scope, so deleting the scope cancels the wait and the callback never
// runs. The scope must therefore live as long as the wait is wanted.
void FriendsRoom::sleepContinuously(QObject& scope, std::chrono::milliseconds duration, std::function<void()> then)
{
    // Qt's timers stand still while the computer sleeps: a short tick checks the boot clock, so
    // that the wait also ends soon after waking once its time has passed.
    constexpr std::chrono::milliseconds tick{1000};
    const double due = bootSeconds() + std::chrono::duration<double>(duration).count();
    auto* timer = new QTimer(&scope);
    // A wait shorter than one tick uses its own length, so 300 ms is not stretched to a second; a
    // longer one can end up to about a tick late.
    timer->setInterval(std::min(tick, duration));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, due, then = std::move(then)] {
        if (bootSeconds() < due)
            return;
        // Stopping first keeps the callback to a single call. Deletion is deferred because the
        // timer's connection owns the closure that is still running.
        timer->stop();
        timer->deleteLater();
        then();
    });
    timer->start();
}

// The remove and block kinds read the entry, which must be set for them; the report kind needs
// just the username.
QString FriendsRoom::Confirmation::title() const
{
    switch (kind) {
    case Kind::remove: return QStringLiteral("Remove ") + namePart(*entry) + QStringLiteral(" as a friend?");
    case Kind::block: return QStringLiteral("Block ") + namePart(*entry) + QStringLiteral("?");
    case Kind::report: return QStringLiteral("Report @") + username + QStringLiteral("'s username?");
    }
    return {};
}

QString FriendsRoom::Confirmation::message() const
{
    switch (kind) {
    case Kind::remove: return QStringLiteral("You'll stop seeing each other's pets. They aren't told.");
    case Kind::block: return QStringLiteral("They stop seeing your pets, and their requests won't reach you. They aren't told.");
    case Kind::report:
        return QStringLiteral("For names that are rude, hateful or passing for the Tessiv team. We'll look at it, and they aren't told who "
                              "reported it.");
    }
    return {};
}

QString FriendsRoom::Confirmation::confirmTitle() const
{
    switch (kind) {
    case Kind::remove: return QStringLiteral("Remove");
    case Kind::block: return QStringLiteral("Block");
    case Kind::report: return QStringLiteral("Report");
    }
    return {};
}

// An absent setting and one that names no known board both give the weekly board, so a stale value
// cannot leave the card without one.
Board FriendsRoom::storedBoard(const Platform::Defaults& defaults)
{
    const std::optional<QString> stored = defaults.string(boardKey);
    if (!stored)
        return Board::weeklyXP;
    return RawText::fromRaw<Board>(stored->toStdString()).value_or(Board::weeklyXP);
}

QString FriendsRoom::namePart(const FriendEntry& entry)
{
    return PersonRow::nameLine(entry.username);
}

// With a since date two days back the English text is "Asked 2 days ago, waiting for them";
// without a date the relative part is dropped.
QString FriendsRoom::asked(const FriendEntry& entry, Date now, const FriendsFormat::DateStyle& dates)
{
    if (!entry.since)
        return QStringLiteral("Waiting for them");
    return QStringLiteral("Asked ") + dates.relative(*entry.since, now) + QStringLiteral(", waiting for them");
}

QString FriendsRoom::friendsSince(const FriendEntry& entry, const FriendsFormat::DateStyle& dates)
{
    if (!entry.since)
        return QStringLiteral("Friends");
    return QStringLiteral("Friends since ") + dates.dayMonth(*entry.since);
}

// No friends gives plain "Friends", three give "Friends · 3".
QString FriendsRoom::friendsTitle(std::size_t friends)
{
    return friends == 0 ? QStringLiteral("Friends") : QStringLiteral("Friends · ") + QString::number(friends);
}

FriendsRoom::FriendsRoom(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_open(m_services.open)
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    auto* column = BoxLayout::column(this, spacing);

    m_board = new BoardCard(theme, font, m_services.friends, storedBoard(m_services.defaults), m_services.myPicture,
                            m_services.friendPetImage.shared(), m_services.clock, m_services.dates);
    m_board->onReport = [this](const QString& username) { confirm(Confirmation::reporting(username)); };
    connect(m_board, &BoardCard::boardChosen, this, &FriendsRoom::chooseBoard);
    column->addWidget(m_board);
    column->addWidget(new Card(theme, font, QStringLiteral("Add a friend"), buildAddCard()));

    // Makes an empty card and hands its inner layout out through the reference, so that the show
    // methods can refill the list later while the card itself stays in place.
    const auto listCard = [&](std::optional<QString> title, QVBoxLayout*& list) {
        auto* content = new QWidget;
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        list = BoxLayout::column(content, Card::spacing);
        auto* card = new Card(theme, font, std::move(title), content);
        column->addWidget(card);
        return card;
    };
    m_requestsCard = listCard(QStringLiteral("Requests"), m_requests);
    m_friendsCard = listCard(QStringLiteral("Friends"), m_friendsList);
    // This card has no title of its own, because showBlockedCard() builds a clickable header with
    // the count and the chevron.
    m_blockedCard = listCard(std::nullopt, m_blocked);
    column->addStretch();

    Friends& friends = m_services.friends;
    // One handler can serve all these signals because refresh() compares before it rebuilds; a
    // burst of them costs little when the lists are unchanged.
    const auto refreshing = [this] { refresh(); };
    connect(&friends, &Friends::peopleChanged, this, refreshing);
    connect(&friends, &Friends::errorChanged, this, refreshing);
    connect(&friends, &Friends::noticeChanged, this, refreshing);
    connect(&friends, &Friends::workingChanged, this, refreshing);
    connect(&friends, &Friends::loadedChanged, this, refreshing);
    connect(&m_services.account, &Account::usernameChanged, this, refreshing);
    // The handler is not told which setting changed, so it compares the stored board with the one
    // on the card, and only a difference leads to a new load.
    connect(&m_services.defaults, &Platform::Defaults::changed, this, [this] {
        const Board stored = storedBoard(m_services.defaults);
        if (stored == m_board->board())
            return;
        m_board->setBoard(stored);
        loadBoard();
    });
    connect(&theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    // No snapshot exists yet, so this first call builds all the lists.
    refresh();
}

// Defined here because Shown is complete only in this file, and destroying m_shown needs the
// complete type.
FriendsRoom::~FriendsRoom() = default;

QWidget* FriendsRoom::buildAddCard()
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = BoxLayout::column(content, Card::spacing);

    auto* fieldRow = new QWidget;
    auto* row = BoxLayout::row(fieldRow, fieldSpacing);
    m_field = new AddField(theme, font);
    m_send = new SoftButton(theme, font, QStringLiteral("Send"), SoftButtonStyle{true});
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    row->addWidget(m_send, 0, Qt::AlignVCenter);
    column->addWidget(fieldRow);
    // Return sends even while the button is disabled: the model answers an empty name itself.
    connect(m_field->edit(), &QLineEdit::returnPressed, this, &FriendsRoom::send);
    connect(m_field->edit(), &QLineEdit::textChanged, this, &FriendsRoom::showEnabled);
    connect(m_send, &QAbstractButton::clicked, this, &FriendsRoom::send);

    // Left empty here; showStatus() fills it and hides it when there is nothing to say. Its layout
    // must be a horizontal row, as showStatus() casts it to one.
    m_statusRow = new QWidget;
    BoxLayout::row(m_statusRow, statusSpacing);
    column->addWidget(m_statusRow);
    return content;
}

// The task is tied to the model, so a request goes on when the tab closes. The text is copied at
// the moment of sending, and the field is passed as a guarded pointer for the clearing afterwards.
void FriendsRoom::send()
{
    TaskHandle::start(&m_services.friends, [friends = &m_services.friends, typed = typed(), field = QPointer(m_field->edit())] {
        return sending(*friends, typed, field);
    });
}

void FriendsRoom::setTyped(const QString& text)
{
    m_field->edit()->setText(text);
}

QString FriendsRoom::typed() const
{
    return m_field->edit()->text();
}

// At most one friend is open at a time: the open friend's ID closes it, and another friend's ID
// takes its place.
void FriendsRoom::toggle(const Uuid& friendID)
{
    m_open = m_open == friendID ? std::nullopt : std::optional(friendID);
    refresh();
}

void FriendsRoom::toggleBlocked()
{
    m_showBlocked = !m_showBlocked;
    refresh();
}

void FriendsRoom::setMyPicture(std::optional<QImage> picture)
{
    m_board->setMyPicture(std::move(picture));
}

Board FriendsRoom::board() const
{
    return m_board->board();
}

// Rebuilds the lists only when the people, the open friend, the blocked fold or the spinner differ
// from the last snapshot. The status line and the enabled states are not part of the snapshot, so
// they are brought up to date on each call.
void FriendsRoom::refresh()
{
    const Friends& friends = m_services.friends;
    // The spinner is for a first load still under way: there are no friends to show, nothing has
    // loaded and no error has come. An error ends it, so a failed load does not spin on.
    Shown shown{friends.people(), m_open, m_showBlocked, friends.friends().empty() && !friends.loaded() && !friends.error()};
    if (!m_shown || shown != *m_shown) {
        // Stored before the lists are built, because showFriends() reads the spinner flag from it.
        m_shown = std::make_unique<Shown>(std::move(shown));
        // Both containers point to widgets of the old lists, which are about to be replaced. They
        // are emptied first, and the show methods enter the new widgets.
        m_guarded.clear();
        m_clickable.clear();
        showRequests();
        showFriends();
        showBlockedCard();
    }
    showStatus();
    // Comes after the rebuild, since new buttons start enabled and must be switched off while the
    // model is working.
    showEnabled();
}

// Picks one line by rank: a notice hides an error, and an error hides the user's own name. With
// none of the three the row is hidden.
void FriendsRoom::showStatus()
{
    const Friends& friends = m_services.friends;
    const std::optional<QString>& username = m_services.account.username();
    QString symbol;
    QString text;
    ThemeColour colour = Theme::inkSoft;
    QFont::Weight weight = QFont::Normal;
    if (friends.notice()) {
        symbol = QStringLiteral("checkmark.circle.fill");
        text = *friends.notice();
        colour = Theme::mint;
        weight = QFont::Medium;
    } else if (friends.error()) {
        symbol = QStringLiteral("exclamationmark.bubble.fill");
        text = *friends.error();
        colour = Theme::alarm;
        weight = QFont::Medium;
    } else if (username) {
        text = QStringLiteral("You're @") + *username + QStringLiteral(".");
    }
    // Every poll announces the model's fields again: an unchanged line keeps its views.
    if (m_status && m_status->text() == text && m_statusSymbol == symbol && !m_statusRow->isHidden())
        return;
    // The pointers are reset together with the row's contents, so a line without a symbol, or no
    // line at all, leaves them null.
    BoxLayout::clear(m_statusRow->layout());
    m_statusIcon = nullptr;
    m_status = nullptr;
    m_statusSymbol = symbol;
    m_statusRow->setVisible(!text.isEmpty());
    if (text.isEmpty())
        return;
    auto* row = static_cast<QHBoxLayout*>(m_statusRow->layout());
    if (!symbol.isEmpty()) {
        m_statusIcon = new SymbolIcon(m_services.theme, symbol, {12, QFont::Medium, colour}, {statusSymbolSide, statusSymbolSide});
        row->addWidget(m_statusIcon, 0, Qt::AlignTop);
    }
    m_status = new ThemedLabel(m_services.theme, text, m_services.font.font(12, weight), colour, ThemedLabel::Wrap::words);
    row->addWidget(m_status, 1);
}

// Send needs an idle model and a name with more than spaces and tabs in it. The guarded buttons,
// which act on requests and blocked people, depend on the model alone, so a second action cannot
// be clicked while one is working.
void FriendsRoom::showEnabled()
{
    const bool working = m_services.friends.working();
    m_send->setEnabled(!working && !trimmedOfSpaces(typed()).isEmpty());
    for (QAbstractButton* button : m_guarded)
        button->setEnabled(!working);
}

// Fills one card with two groups, requests received and then requests sent, and hides the card
// when both are empty. The row lists also serve as the test for whether a divider is due before
// the next row.
void FriendsRoom::showRequests()
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    Friends& friends = m_services.friends;
    BoxLayout::clear(m_requests);
    m_incoming.clear();
    m_outgoing.clear();
    const std::vector<FriendEntry> incoming = friends.incoming();
    const std::vector<FriendEntry> outgoing = friends.outgoing();
    m_requestsCard->setVisible(!incoming.empty() || !outgoing.empty());

    for (const FriendEntry& entry : incoming) {
        if (!m_incoming.empty())
            m_requests->addWidget(new Divider(theme));
        auto* control = new QWidget;
        auto* buttons = BoxLayout::row(control, requestSpacing);
        auto* decline = new SoftButton(theme, font, QStringLiteral("Not now"));
        auto* accept = new SoftButton(theme, font, QStringLiteral("Accept"), SoftButtonStyle{true});
        buttons->addWidget(decline, 0, Qt::AlignVCenter);
        buttons->addWidget(accept, 0, Qt::AlignVCenter);
        // The handler keeps a copy of the ID, because the entry it came from belongs to this
        // method's own list and is gone when the click arrives.
        connect(decline, &QAbstractButton::clicked, this, [&friends, id = entry.userID] {
            TaskHandle::start(&friends, [&friends, id] { return friends.decline(id); });
        });
        connect(accept, &QAbstractButton::clicked, this, [&friends, id = entry.userID] {
            TaskHandle::start(&friends, [&friends, id] { return friends.accept(id); });
        });
        m_guarded.insert(m_guarded.end(), {decline, accept});
        auto* row = new PersonRow(theme, font, entry, QStringLiteral("Wants to be friends"), false, control);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, entry](const QPoint& at) {
            // There is no menu for an entry without a username, since reporting that name is its
            // only action.
            if (QMenu* menu = requestMenu(entry)) {
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(row->mapToGlobal(at));
            }
        });
        m_requests->addWidget(row);
        m_incoming.push_back(row);
    }
    // The loops place dividers inside their own group, so the one between the groups is added
    // here. Two received and one sent request give 1 + 1 + 0 = 2 dividers.
    if (!incoming.empty() && !outgoing.empty())
        m_requests->addWidget(new Divider(theme));
    // Read once, so that all the rows count their "asked" time from the same moment.
    const Date now = m_services.clock.now();
    for (const FriendEntry& entry : outgoing) {
        if (!m_outgoing.empty())
            m_requests->addWidget(new Divider(theme));
        auto* takeBack = new TextButton(theme, QStringLiteral("Take back"), font.font(12, QFont::DemiBold), Theme::inkSoft);
        // Taking back a request uses the same model call as removing a friend.
        connect(takeBack, &QAbstractButton::clicked, this, [&friends, id = entry.userID] {
            TaskHandle::start(&friends, [&friends, id] { return friends.remove(id); });
        });
        m_guarded.push_back(takeBack);
        auto* row = new PersonRow(theme, font, entry, asked(entry, now, m_services.dates), true, takeBack);
        m_requests->addWidget(row);
        m_outgoing.push_back(row);
    }
}

// Runs after refresh() has stored the new snapshot. An empty list shows either the spinner or the
// note, and both pointers are reset first so that neither is left naming a widget from the last
// build.
void FriendsRoom::showFriends()
{
    Theme& theme = m_services.theme;
    const Friends& friends = m_services.friends;
    BoxLayout::clear(m_friendsList);
    m_friendRows.clear();
    m_openPets = nullptr;
    m_friendsSpinner = nullptr;
    m_friendsNote = nullptr;
    const std::vector<FriendEntry> list = friends.friends();
    m_friendsCard->title()->setText(friendsTitle(list.size()));
    if (list.empty()) {
        if (m_shown->spinner) {
            m_friendsSpinner = new Spinner(theme, spinnerHeight);
            m_friendsList->addWidget(m_friendsSpinner);
        } else {
            m_friendsNote = new ThemedLabel(theme, QString::fromUtf8(emptyFriends), m_services.font.font(13, QFont::Normal), Theme::inkSoft,
                                            ThemedLabel::Wrap::words);
            m_friendsList->addWidget(m_friendsNote);
        }
        return;
    }
    for (const FriendEntry& entry : list) {
        if (!m_friendRows.empty())
            m_friendsList->addWidget(new Divider(theme));
        m_friendsList->addWidget(friendRow(entry));
    }
}

// Builds a friend's row and, for the open friend, the pets below it in one box, so the divider
// before the next friend comes after the pets.
QWidget* FriendsRoom::friendRow(const FriendEntry& entry)
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    // An empty m_open equals no ID, so every row is then closed.
    const bool expanded = m_open == entry.userID;
    auto* box = new QWidget;
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = BoxLayout::column(box, friendSpacing);

    auto* control = new QWidget;
    auto* controls = BoxLayout::row(control, 2);
    auto* more = new SymbolButton(theme, QStringLiteral("ellipsis"), menuSide);
    const QString moreLabel = QStringLiteral("More for ") + namePart(entry);
    more->setAccessibleName(moreLabel);
    // The menu is made at the click rather than with the row, and deletes itself on closing, so
    // rows hold no menus of their own.
    connect(more, &QAbstractButton::clicked, this, [this, more, entry] {
        QMenu* menu = friendMenu(entry);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    controls->addWidget(more, 0, Qt::AlignVCenter);
    controls->addWidget(new SymbolIcon(theme, QStringLiteral("chevron.right"), {12, QFont::Bold, Theme::inkSoft, std::nullopt, expanded ? 90.0 : 0.0},
                                       {chevronWidth, menuSide}),
                        0, Qt::AlignVCenter);

    auto* row = new PersonRow(theme, font, entry, friendsSince(entry, m_services.dates), false, control);
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleDescription(expanded ? QStringLiteral("Hides their pets") : QStringLiteral("Shows their pets"));
    // Clicks on the row reach eventFilter(), which finds the friend through m_clickable; the row
    // must be in both places for a click to open it.
    row->installEventFilter(this);
    m_clickable.emplace(row, entry);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, entry](const QPoint& at) {
        QMenu* menu = friendMenu(entry);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(row->mapToGlobal(at));
    });
    column->addWidget(row);
    m_friendRows.push_back(row);

    // A new pets view asks for the pets again when it appears. Skipping unchanged rebuilds in
    // refresh() therefore spares requests as well as flicker.
    if (expanded) {
        m_openPets = new FriendPets(theme, font, m_services.friends, entry, m_services.friendPetImage.shared());
        column->addWidget(m_openPets);
    }
    return box;
}

// The header is built even for an empty list, with the card hidden, so the header, title and
// chevron pointers always name current widgets after this call.
void FriendsRoom::showBlockedCard()
{
    Theme& theme = m_services.theme;
    const RoundedFont& font = m_services.font;
    Friends& friends = m_services.friends;
    BoxLayout::clear(m_blocked);
    m_blockedRows.clear();
    const std::vector<FriendEntry> blocked = friends.blocked();
    m_blockedCard->setVisible(!blocked.empty());

    m_blockedHeader = new QWidget;
    m_blockedHeader->setCursor(Qt::PointingHandCursor);
    m_blockedHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // eventFilter() knows the header by its pointer, which each rebuild replaces.
    m_blockedHeader->installEventFilter(this);
    auto* header = BoxLayout::row(m_blockedHeader, 0);
    m_blockedTitle = new ThemedLabel(theme, QStringLiteral("Blocked · ") + QString::number(blocked.size()), font.font(13, QFont::DemiBold),
                                     Theme::inkSoft);
    header->addWidget(m_blockedTitle, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_blockedChevron = new SymbolIcon(theme, QStringLiteral("chevron.right"),
                                      {12, QFont::Bold, Theme::inkSoft, std::nullopt, m_showBlocked ? 90.0 : 0.0}, {chevronWidth, chevronWidth});
    header->addWidget(m_blockedChevron, 0, Qt::AlignVCenter);
    m_blockedHeader->setAccessibleName(m_blockedTitle->text());
    m_blocked->addWidget(m_blockedHeader);
    // While folded, the card keeps its header and count, and m_blockedRows stays empty.
    if (!m_showBlocked)
        return;
    for (const FriendEntry& entry : blocked) {
        auto* unblock = new SoftButton(theme, font, QStringLiteral("Unblock"));
        connect(unblock, &QAbstractButton::clicked, this, [&friends, id = entry.userID] {
            TaskHandle::start(&friends, [&friends, id] { return friends.unblock(id); });
        });
        m_guarded.push_back(unblock);
        auto* row = new PersonRow(theme, font, entry, QStringLiteral("Can't see your pets or ask you"), true, unblock);
        m_blocked->addWidget(row);
        m_blockedRows.push_back(row);
    }
}

// Counts direct children only, so a divider deeper inside a row would not be included.
int FriendsRoom::requestDividers() const
{
    return int(m_requestsCard->content()->findChildren<Divider*>(Qt::FindDirectChildrenOnly).size());
}

int FriendsRoom::friendDividers() const
{
    return int(m_friendsCard->content()->findChildren<Divider*>(Qt::FindDirectChildrenOnly).size());
}

// The menu belongs to the room until the caller marks it for deletion on closing. Its actions copy
// the entry or the name, because a refresh may replace the rows while the menu is open.
QMenu* FriendsRoom::friendMenu(const FriendEntry& entry)
{
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Remove Friend…"), this, [this, entry] { confirm(Confirmation::removing(entry)); });
    menu->addAction(QStringLiteral("Block…"), this, [this, entry] { confirm(Confirmation::blocking(entry)); });
    if (entry.username) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Report Username…"), this, [this, name = *entry.username] { confirm(Confirmation::reporting(name)); });
    }
    return menu;
}

// Gives null when there is no username to report, which the caller must test before showing the
// menu.
QMenu* FriendsRoom::requestMenu(const FriendEntry& entry)
{
    if (!entry.username)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Report Username…"), this, [this, name = *entry.username] { confirm(Confirmation::reporting(name)); });
    return menu;
}

// Opens the question without blocking and returns at once; the model is called only from the
// confirming button. One alert is open at a time, so a new question closes the one before.
void FriendsRoom::confirm(Confirmation confirmation)
{
    // Closing comes before m_confirming is set: the old alert's finished handler runs during
    // close(), while m_alert still names it, and would otherwise wipe the new confirmation.
    if (m_alert)
        m_alert->close();
    m_confirming = confirmation;
    auto* box = new QMessageBox(confirmation.isDestructive() ? QMessageBox::Warning : QMessageBox::Question, confirmation.title(),
                                confirmation.title(), QMessageBox::NoButton, this);
    // Titles carry usernames: shown as typed, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(confirmation.message());
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* yes = box->addButton(confirmation.confirmTitle(),
                                      confirmation.isDestructive() ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    // Cancel is the default button, so pressing Return does not remove, block or report anybody.
    box->setDefaultButton(box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    Friends& friends = m_services.friends;
    connect(yes, &QAbstractButton::clicked, this, [&friends, confirmation] {
        // The action belongs to the model: it runs even when the tab is gone by the next turn.
        TaskHandle::start(&friends, [&friends, confirmation]() -> QCoro::Task<> {
            // Remove and block return their own task with the entry's ID. Report leaves the switch
            // for the last return, which also gives the lambda a result on every path.
            switch (confirmation.kind) {
            case Confirmation::Kind::remove: return friends.remove(confirmation.entry->userID);
            case Confirmation::Kind::block: return friends.block(confirmation.entry->userID);
            case Confirmation::Kind::report: break;
            }
            return friends.report(confirmation.username);
        });
    });
    connect(box, &QDialog::finished, this, [this, box] {
        // The comparison lets an alert clear the confirmation only while it is the current one.
        if (m_alert == box)
            m_confirming.reset();
    });
    m_alert = box;
    box->open();   // no loop of its own: the buttons answer
}

// Stores the board's raw text, the form storedBoard() reads back, and then loads the board the
// card shows.
void FriendsRoom::chooseBoard(Board board)
{
    m_services.defaults.setString(boardKey, QString::fromLatin1(RawText::rawValue(board)));
    loadBoard();
}

// A second show without a hide between them changes nothing, so there is one polling chain at a
// time. The visit object must exist before the two calls, since both return at once without it.
void FriendsRoom::beginVisit()
{
    if (m_visit)
        return;
    m_visit = new QObject(this);
    poll();
    loadBoard();
}

// Deleting the visit also deletes a wait timer made as its child. The guarded pointer then reads
// null by itself, which lets the next show begin afresh; with no visit this deletes null, which
// does nothing.
void FriendsRoom::endVisit()
{
    delete m_visit.data();
}

// One link of a chain: poll, await the answer, sleep for the interval, poll again. The interval
// counts from the answer, so a slow one delays the next poll instead of overlapping it.
void FriendsRoom::poll()
{
    if (!m_visit)
        return;
    ++m_polls;
    // The room can be captured plainly because the visit is its child: as long as the visit is
    // there, so is the room.
    TaskHandle::start(m_visit, [this, friends = &m_services.friends, visit = m_visit] {
        return polling(*friends, visit, [this](QObject& scope) { m_services.sleep(scope, pollInterval, [this] { poll(); }); });
    });
}

// Does nothing outside a visit. A board changed while the room is hidden is loaded by the next
// beginVisit(), which reads the card's board at that time.
void FriendsRoom::loadBoard()
{
    if (!m_visit)
        return;
    ++m_boardLoads;
    TaskHandle::start(m_visit, [friends = &m_services.friends, board = board()] { return friends->loadBoard(board, BoardScope::friends); });
}

// Only shows made by the application begin a visit. Those from the window system, such as
// restoring a minimised window, are ignored here and in hideEvent(), so minimising does not
// interrupt the polling.
void FriendsRoom::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        beginVisit();
}

void FriendsRoom::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        endVisit();
}

// Acts on the release of the left button over the blocked header or a friend's row, and consumes
// it; other events go on to the base class. The cast in the test is reached only for a mouse
// release.
bool FriendsRoom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    // The rows are built again by the toggle: it runs once this event is done with them.
    if (watched == m_blockedHeader) {
        MainThread::post(this, [this] { toggleBlocked(); });
        return true;
    }
    // The ID is copied into the posted call, because the rebuild it causes empties m_clickable and
    // the entry with it.
    if (const auto found = m_clickable.find(watched); found != m_clickable.end()) {
        MainThread::post(this, [this, id = found->second.userID] { toggle(id); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Fills the whole widget with the page colour, on which the cards lie.
void FriendsRoom::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_services.theme.colour(Theme::paper));
}
