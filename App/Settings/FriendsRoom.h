#pragma once

// The Friends tab: the leaderboard card, adding a friend by username with the friends model's
// last word under it, the requests both ways, the friends (one of them opened to show their
// pets), the blocked accounts, and the confirmations before removing, blocking and reporting.
// It owns no model: every action is the friends model's, and every success or failure text it
// shows is the model's notice or error. While it is on screen it has the model poll, at once and
// then a while after each poll has ended, and it loads the chosen leaderboard; hiding or
// destroying it ends both, and an answer that arrives after that touches nothing of it. Its own
// state (the typed name, the open friend, a pending confirmation, the blocked list's expansion)
// starts afresh with each build of the tab. Names come from other accounts and are shown as typed.

#include "Kit/Cloud/FriendEntry.h"   // first: moc cannot read <compare>, which Date.h includes, before other headers
#include "App/Settings/FriendsFormat.h"
#include "Kit/Cloud/Board.h"
#include "Kit/Uuid.h"

#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Account;
class AddField;
class BoardCard;
class Card;
class QAbstractButton;
class Clock;
class DefaultPetImage;
class Friends;
class FriendPets;
class PersonRow;
class QMenu;
class QVBoxLayout;
class RoundedFont;
class SoftButton;
class SymbolIcon;
class TextButton;
class Theme;
class ThemedLabel;
namespace Platform {
class Defaults;
}

class FriendsRoom : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 14;
    static constexpr int fieldSpacing = 8;
    static constexpr int requestSpacing = 6;
    static constexpr int friendSpacing = 10;   // between a friend's row and their pets
    static constexpr int menuSide = 26;
    static constexpr int chevronWidth = 20;
    static constexpr std::chrono::milliseconds pollInterval{10000};
    static constexpr QLatin1StringView boardKey{"friendsBoard"};

    static constexpr const char* emptyFriends = "Add someone to see them in your friends list.";

    // Calls `then` once the time has passed, unless `scope` is destroyed first.
    using Sleep = std::function<void(QObject& scope, std::chrono::milliseconds duration, std::function<void()> then)>;
    // Sleeps on the clock that keeps counting while the computer is suspended, so that the first
    // poll after waking is not held back by the time spent asleep.
    static void sleepContinuously(QObject& scope, std::chrono::milliseconds duration, std::function<void()> then);

    // What the room follows and draws with; every reference outlives the room.
    struct Services {
        Theme& theme;
        const RoundedFont& font;
        Friends& friends;
        Account& account;                  // its username only
        Platform::Defaults& defaults;      // the chosen board, under boardKey
        DefaultPetImage& friendPetImage;   // the built-in pet for friends' pets and board rows
        const Clock& clock;                // the moment the captions and the footnote count from
        std::optional<QImage> myPicture = std::nullopt;   // the pet the user shows, on the user's board row
        std::optional<Uuid> open = std::nullopt;          // the friend shown opened at first
        FriendsFormat::DateStyle dates = FriendsFormat::DateStyle::current();
        Sleep sleep = sleepContinuously;   // between polls
    };

    // A confirmation the room asks before it calls the model.
    struct Confirmation {
        enum class Kind { remove, block, report };
        Kind kind;
        std::optional<FriendEntry> entry;   // remove and block
        QString username;                   // report: without "@"

        [[nodiscard]] static Confirmation removing(FriendEntry entry) { return {Kind::remove, std::move(entry), {}}; }
        [[nodiscard]] static Confirmation blocking(FriendEntry entry) { return {Kind::block, std::move(entry), {}}; }
        [[nodiscard]] static Confirmation reporting(QString username) { return {Kind::report, std::nullopt, std::move(username)}; }

        [[nodiscard]] QString title() const;
        [[nodiscard]] QString message() const;
        [[nodiscard]] QString confirmTitle() const;
        [[nodiscard]] bool isDestructive() const { return kind != Kind::report; }
        friend bool operator==(const Confirmation&, const Confirmation&) = default;
    };

    // The board stored under boardKey; the weekly board for none or any other text.
    [[nodiscard]] static Board storedBoard(const Platform::Defaults& defaults);
    // "@mia", or "someone" without a username.
    [[nodiscard]] static QString namePart(const FriendEntry& entry);
    // An outgoing request's caption: "Waiting for them", or when it was sent, relative to now.
    [[nodiscard]] static QString asked(const FriendEntry& entry, Date now, const FriendsFormat::DateStyle& dates);
    // A friend's caption: "Friends", or the day and month the friendship began.
    [[nodiscard]] static QString friendsSince(const FriendEntry& entry, const FriendsFormat::DateStyle& dates);
    [[nodiscard]] static QString friendsTitle(std::size_t friends);

    explicit FriendsRoom(Services services, QWidget* parent = nullptr);
    ~FriendsRoom() override;

    // Hands the typed text, untrimmed, to the model; empties the field when the request went out.
    void send();
    void setTyped(const QString& text);
    [[nodiscard]] QString typed() const;
    // Opens a friend's pets and closes any other; a second call on the same friend closes them.
    void toggle(const Uuid& friendID);
    void toggleBlocked();
    // Shows the confirmation; any way of closing it clears it.
    void confirm(Confirmation confirmation);
    // The pet the user shows now, for the user's board row.
    void setMyPicture(std::optional<QImage> picture);
    // The friend menu, also the friend row's context menu; the caller owns it.
    [[nodiscard]] QMenu* friendMenu(const FriendEntry& entry);
    // An incoming request's context menu: "Report Username…" when the entry has a username; null
    // otherwise. The caller owns it.
    [[nodiscard]] QMenu* requestMenu(const FriendEntry& entry);
    // Reads the followed objects and shows them.
    void refresh();

    // For tests.
    [[nodiscard]] BoardCard* boardCard() const { return m_board; }
    [[nodiscard]] AddField* addField() const { return m_field; }
    [[nodiscard]] SoftButton* sendButton() const { return m_send; }
    [[nodiscard]] ThemedLabel* statusText() const { return m_status; }
    [[nodiscard]] const QString& statusSymbol() const { return m_statusSymbol; }
    [[nodiscard]] Card* requestsCard() const { return m_requestsCard; }
    [[nodiscard]] Card* friendsCard() const { return m_friendsCard; }
    [[nodiscard]] Card* blockedCard() const { return m_blockedCard; }
    [[nodiscard]] QWidget* friendsSpinner() const { return m_friendsSpinner; }
    [[nodiscard]] ThemedLabel* friendsNote() const { return m_friendsNote; }
    [[nodiscard]] QWidget* blockedHeader() const { return m_blockedHeader; }
    // The rows shown, in order, by the account they show.
    [[nodiscard]] const std::vector<PersonRow*>& incomingRows() const { return m_incoming; }
    [[nodiscard]] const std::vector<PersonRow*>& outgoingRows() const { return m_outgoing; }
    [[nodiscard]] const std::vector<PersonRow*>& friendRows() const { return m_friendRows; }
    [[nodiscard]] const std::vector<PersonRow*>& blockedRows() const { return m_blockedRows; }
    // The dividers of the requests card and the friends card.
    [[nodiscard]] int requestDividers() const;
    [[nodiscard]] int friendDividers() const;
    [[nodiscard]] FriendPets* openPets() const { return m_openPets; }
    [[nodiscard]] const std::optional<Uuid>& open() const { return m_open; }
    [[nodiscard]] bool showBlocked() const { return m_showBlocked; }
    [[nodiscard]] const std::optional<Confirmation>& confirming() const { return m_confirming; }
    [[nodiscard]] QMessageBox* alert() const { return m_alert; }
    [[nodiscard]] Board board() const;
    // Polls and board loads started since the room was made.
    [[nodiscard]] int polls() const { return m_polls; }
    [[nodiscard]] int boardLoads() const { return m_boardLoads; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown;

    QWidget* buildAddCard();
    void showStatus();
    void showRequests();
    void showFriends();
    void showBlockedCard();
    void showEnabled();
    QWidget* friendRow(const FriendEntry& entry);
    void beginVisit();
    void endVisit();
    void poll();
    void loadBoard();
    void chooseBoard(Board board);

    Services m_services;
    std::optional<Uuid> m_open;
    std::optional<Confirmation> m_confirming;
    bool m_showBlocked = false;
    // Lives while the room is on screen; what a visit starts ends with it.
    QPointer<QObject> m_visit;
    int m_polls = 0;
    int m_boardLoads = 0;
    std::unique_ptr<Shown> m_shown;   // none until the lists are first built

    BoardCard* m_board = nullptr;
    AddField* m_field = nullptr;
    SoftButton* m_send = nullptr;
    QWidget* m_statusRow = nullptr;
    SymbolIcon* m_statusIcon = nullptr;
    ThemedLabel* m_status = nullptr;
    QString m_statusSymbol;
    Card* m_requestsCard = nullptr;
    QVBoxLayout* m_requests = nullptr;
    Card* m_friendsCard = nullptr;
    QVBoxLayout* m_friendsList = nullptr;
    Card* m_blockedCard = nullptr;
    QVBoxLayout* m_blocked = nullptr;
    QWidget* m_friendsSpinner = nullptr;
    ThemedLabel* m_friendsNote = nullptr;
    QWidget* m_blockedHeader = nullptr;
    SymbolIcon* m_blockedChevron = nullptr;
    ThemedLabel* m_blockedTitle = nullptr;
    std::vector<PersonRow*> m_incoming;
    std::vector<PersonRow*> m_outgoing;
    std::vector<PersonRow*> m_friendRows;
    std::vector<PersonRow*> m_blockedRows;
    std::map<QObject*, FriendEntry> m_clickable;   // friend rows by widget
    std::vector<QAbstractButton*> m_guarded;        // disabled while an action runs
    FriendPets* m_openPets = nullptr;
    QPointer<QMessageBox> m_alert;
};
