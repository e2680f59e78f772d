/*
 * Turns the friends model's rows for one board into a column of widgets and rebuilds that column
 * only when its outcome changes. Model signals, the segments, the show-all control and a new own
 * picture all lead to showList(), which shortens the rows through list(), finds their images
 * through picture() and compares the result with the snapshot in m_shown. Equal means the widgets
 * stay; different means the whole column is made again. The footnote has its own path,
 * showFootnote(), which runs with each refresh() whatever happened to the list.
 */
#include "App/Settings/BoardCard.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/Card.h"
#include "App/Controls/Divider.h"
#include "App/Controls/Spinner.h"
#include "App/Controls/SymbolIcon.h"
#include "App/Controls/TextButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Settings/BoardRowView.h"
#include "App/Settings/BoardRules.h"
#include "App/Settings/Segments.h"
#include "Kit/Clock.h"
#include "Kit/Cloud/Friends.h"

#include <QMenu>

#include <algorithm>

namespace {

constexpr int footnoteSymbolFrame = 14;
constexpr int footnoteSpacing = 5;

// The index follows the order of the labels given to Segments in the constructor, and the lambda
// connected there maps it back; all three must change together.
int segmentOf(Board board)
{
    return board == Board::topPet ? 1 : 0;
}

}   // namespace

// A poll reloads the boards every time the friends change, mostly to the same rows: those keep
// their views.
struct BoardCard::Shown {
    Board board;
    std::optional<List> list;            // none while the board has not loaded
    // Keys stand in for the images because comparing two QImages can mean comparing their pixels,
    // while copies that share data share a key.
    std::vector<qint64> pictures;        // the cache keys of the rows' pictures, 0 for none
    friend bool operator==(const Shown&, const Shown&) = default;
};

// If shortened() turns 25 rows into eleven with the user's last, the list holds eleven rows, a gap
// mark and "Show all 25"; with showAll it holds all 25, no mark and "Show fewer".
BoardCard::List BoardCard::list(const std::vector<BoardRow>& rows, bool showAll)
{
    const std::vector<BoardRow> shortened = BoardRules::shortened(rows);
    List list;
    list.shown = showAll ? rows : shortened;
    // The size test must come before the lookup: it keeps the index in range when no row follows
    // the top ones.
    list.gapMark = !showAll && list.shown.size() > BoardRules::topRows && list.shown[BoardRules::topRows].isMe;
    if (shortened.size() < rows.size())
        list.toggle = showAll ? QStringLiteral("Show fewer") : QStringLiteral("Show all ") + QString::number(rows.size());
    // Asks the full rows, not the shortened ones, and is also true for a board with no rows at
    // all, as all_of is on an empty range.
    list.emptyNote = std::all_of(rows.begin(), rows.end(), [](const BoardRow& row) { return row.isMe; });
    return list;
}

QString BoardCard::footnote(Board board, Date now, const FriendsFormat::DateStyle& dates)
{
    if (board == Board::topPet)
        return QString::fromUtf8(topPetFootnote);
    const Date reset = BoardRules::nextReset(now);
    return QStringLiteral("Starts over ") + dates.weekdayTime(reset) + QStringLiteral(", ") + dates.relative(reset, now);
}

std::optional<QImage> BoardCard::picture(const BoardRow& row, const std::optional<QImage>& myPicture,
                                         const std::map<QString, QImage>& pictures, const std::optional<QImage>& builtIn)
{
    // The own row returns here even without a picture, so it never falls through to the avatar
    // kind in the row.
    if (row.isMe)
        return myPicture;
    if (!row.avatarKind)
        return std::nullopt;
    if (*row.avatarKind == ServerPet::Kind::defaultPet)
        return builtIn;
    if (!row.avatarPath)
        return std::nullopt;
    // A path whose image has not arrived gives none for now; picturesChanged later runs refresh(),
    // where the new cache key makes the snapshot differ.
    const auto found = pictures.find(*row.avatarPath);
    return found == pictures.end() ? std::nullopt : std::optional(found->second);
}

BoardCard::BoardCard(Theme& theme, const RoundedFont& font, Friends& friends, Board board, std::optional<QImage> myPicture,
                     const std::optional<QImage>& builtIn, const Clock& clock, FriendsFormat::DateStyle dates, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_font(font), m_friends(friends), m_board(board), m_myPicture(std::move(myPicture)),
      m_builtIn(builtIn), m_clock(clock), m_dates(std::move(dates))
{
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = BoxLayout::column(content, Card::spacing);

    auto* header = new QWidget;
    auto* headerRow = BoxLayout::row(header, 0);
    m_segments = new Segments(theme, font, {QStringLiteral("This week"), QStringLiteral("Top pets")}, segmentOf(board));
    headerRow->addWidget(m_segments, 0, Qt::AlignVCenter);
    headerRow->addSpacing(leastGap);
    headerRow->addStretch(1);
    column->addWidget(header);
    connect(m_segments, &Segments::chosen, this, [this](int index) {
        // The card switches before it tells its owner, so an owner that answers by calling
        // setBoard() with the same board meets the early return there.
        const Board chosen = index == 1 ? Board::topPet : Board::weeklyXP;
        setBoard(chosen);
        Q_EMIT boardChosen(chosen);
    });

    m_list = new QWidget;
    m_listColumn = BoxLayout::column(m_list, rowSpacing);
    column->addWidget(m_list);
    column->addWidget(new Divider(theme));

    m_footnoteRow = new QWidget;
    auto* footRow = BoxLayout::row(m_footnoteRow, footnoteSpacing);
    m_footnote = new ThemedLabel(theme, QString(), font.font(11, QFont::Medium), Theme::inkSoft, ThemedLabel::Wrap::words);
    footRow->addWidget(m_footnote, 1, Qt::AlignVCenter);
    column->addWidget(m_footnoteRow);

    auto* layout = BoxLayout::column(this, 0);
    layout->addWidget(new Card(theme, font, std::nullopt, content));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    connect(&friends, &Friends::boardsChanged, this, &BoardCard::refresh);
    connect(&friends, &Friends::picturesChanged, this, &BoardCard::refresh);
    refresh();
}

// Defined here, where Shown is complete, since unique_ptr cannot delete a type that is only
// forward-declared.
BoardCard::~BoardCard() = default;

void BoardCard::setBoard(Board board)
{
    if (board == m_board)
        return;
    m_board = board;
    m_showAll = false;
    m_segments->setSelected(segmentOf(board));
    refresh();
}

void BoardCard::setMyPicture(std::optional<QImage> picture)
{
    m_myPicture = std::move(picture);
    showList();
}

void BoardCard::toggleShowAll()
{
    m_showAll = !m_showAll;
    showList();
}

void BoardCard::refresh()
{
    showList();
    // Kept apart from showList(), whose early return would otherwise leave the relative time in
    // the footnote standing still.
    showFootnote();
}

void BoardCard::showList()
{
    const std::optional<std::vector<BoardRow>> rows = m_friends.rows(m_board, BoardScope::friends);
    // A board not yet loaded has no List at all and gets the spinner, unlike a loaded board
    // without rows, whose List carries the note.
    Shown next{m_board, rows ? std::optional(list(*rows, m_showAll)) : std::nullopt, {}};
    std::vector<std::optional<QImage>> pictures;
    if (next.list)
        for (const BoardRow& row : next.list->shown) {
            pictures.push_back(picture(row, m_myPicture, m_friends.pictures(), m_builtIn));
            next.pictures.push_back(pictures.back() ? pictures.back()->cacheKey() : 0);
        }
    if (m_shown && *m_shown == next)
        return;
    m_shown = std::make_unique<Shown>(std::move(next));

    // Otherwise rebuilt whole: a board is at most fifty rows, and every row may have changed place.
    BoxLayout::clear(m_listColumn);
    m_rows.clear();
    m_spinner = nullptr;
    m_gap = nullptr;
    m_toggle = nullptr;
    m_note = nullptr;

    if (!m_shown->list) {
        m_spinner = new Spinner(m_theme, spinnerHeight);
        m_listColumn->addWidget(m_spinner);
        updateGeometry();
        return;
    }
    const List& shown = *m_shown->list;
    for (std::size_t i = 0; i < shown.shown.size(); ++i) {
        const BoardRow& row = shown.shown[i];
        if (shown.gapMark && i == BoardRules::topRows) {
            m_gap = new SymbolIcon(m_theme, QStringLiteral("ellipsis"), {11, QFont::Bold, Theme::line}, {24, 11 + 2 * gapPadding});
            m_listColumn->addWidget(m_gap, 0, Qt::AlignHCenter);
        }
        auto* view = new BoardRowView(m_theme, m_font, row, m_board, pictures[i]);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            if (QMenu* menu = contextMenu(view->row())) {
                // popup() returns at once, so the menu has to delete itself on closing; its parent
                // would otherwise hold it until the card goes.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(view->mapToGlobal(at));
            }
        });
        m_listColumn->addWidget(view);
        m_rows.push_back(view);
    }
    if (shown.toggle) {
        m_toggle = new TextButton(m_theme, *shown.toggle, m_font.font(12, QFont::DemiBold), Theme::berry);
        connect(m_toggle, &QAbstractButton::clicked, this, &BoardCard::toggleShowAll);
        m_listColumn->addSpacing(controlPadding);
        m_listColumn->addWidget(m_toggle, 0, Qt::AlignHCenter);
    }
    if (shown.emptyNote) {
        m_note = new ThemedLabel(m_theme, QString::fromUtf8(emptyNote), m_font.font(12, QFont::Normal), Theme::inkSoft,
                                 ThemedLabel::Wrap::words);
        m_listColumn->addSpacing(controlPadding);
        m_listColumn->addWidget(m_note);
    }
    updateGeometry();
}

void BoardCard::showFootnote()
{
    const QString symbol = m_board == Board::topPet ? QStringLiteral("crown") : QStringLiteral("clock");
    if (symbol != m_footnoteSymbol) {
        // On the first call this deletes a null pointer, which does nothing. Later, deleting the
        // old icon also takes it out of the row's layout, so the new one can go in at index 0,
        // before the label.
        delete m_footnoteIcon;
        m_footnoteIcon = new SymbolIcon(m_theme, symbol, {11, QFont::Medium, Theme::inkSoft}, {footnoteSymbolFrame, footnoteSymbolFrame});
        static_cast<QHBoxLayout*>(m_footnoteRow->layout())->insertWidget(0, m_footnoteIcon, 0, Qt::AlignVCenter);
        m_footnoteSymbol = symbol;
    }
    m_footnote->setText(footnote(m_board, m_clock.now(), m_dates));
}

QMenu* BoardCard::contextMenu(const BoardRow& row)
{
    if (row.isMe || !row.username)
        return nullptr;
    auto* menu = new QMenu(this);
    // Copied into the action, so an open menu still names the right person after the list has been
    // rebuilt beneath it.
    const QString username = *row.username;
    menu->addAction(QStringLiteral("Report Username…"), this, [this, username] {
        if (onReport)
            onReport(username);
    });
    return menu;
}
