/*
 * Places tiles in rows whose column count follows the width, and filters dropped URLs down to
 * local files. arrange() does both the measuring and the placing, so the height promised by
 * heightForWidth() comes from the same row rules as the layout. Tiles are sized through their own
 * heightForWidth(), which they must therefore provide. The drag handlers share m_targeted to
 * report the drag's coming and going.
 */
#include "App/Settings/TileGrid.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

int TileGrid::columns(int width, int leastWidth, int spacing)
{
    // n columns need n * leastWidth + (n - 1) * spacing, hence the added spacing. For width 340,
    // least 100 and spacing 12, 352 / 112 gives 3 columns, which need 324. The inner max prevents
    // a division by zero.
    return std::max(1, (width + spacing) / std::max(1, leastWidth + spacing));
}

TileGrid::TileGrid(int leastWidth, int spacing, QWidget* parent)
    : QWidget(parent), m_leastWidth(leastWidth), m_spacing(spacing)
{
    setAcceptDrops(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TileGrid::addTile(QWidget* tile)
{
    tile->setParent(this);
    m_tiles.push_back(tile);
    // Setting a parent hides a widget, so the tile has to be shown again.
    tile->show();
    updateGeometry();
    arrange(width(), true);
}

void TileGrid::clear()
{
    for (QWidget* tile : m_tiles)
        delete tile;
    m_tiles.clear();
    updateGeometry();
}

int TileGrid::arrange(int width, bool apply) const
{
    const int count = static_cast<int>(m_tiles.size());
    if (count == 0)
        return 0;
    const int n = columns(width, m_leastWidth, m_spacing);
    const double column = std::max(0.0, double(width - (n - 1) * m_spacing) / n);
    int top = 0;
    for (int first = 0; first < count; first += n) {
        const int last = std::min(count, first + n);
        int rowHeight = 0;
        for (int i = first; i < last; ++i)
            rowHeight = std::max(rowHeight, m_tiles[i]->heightForWidth(int(column)));
        if (apply) {
            for (int i = first; i < last; ++i) {
                // Both edges are rounded from the exact column, so errors do not add up. Three
                // columns in 340 with spacing 12 are 105.33 each: the tiles span 0 to 105, 117 to
                // 223 and 235 to 340.
                const int left = int(std::lround((i - first) * (column + m_spacing)));
                const int right = int(std::lround((i - first) * (column + m_spacing) + column));
                const int height = m_tiles[i]->heightForWidth(right - left);
                m_tiles[i]->setGeometry(left, top + (rowHeight - height) / 2, right - left, height);
            }
        }
        // Spacing goes between rows, not after the last.
        top += rowHeight + (last < count ? m_spacing : 0);
    }
    return top;
}

int TileGrid::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize TileGrid::sizeHint() const
{
    const int width = 2 * m_leastWidth + m_spacing;
    return {width, heightForWidth(width)};
}

QSize TileGrid::minimumSizeHint() const
{
    // Only one row high: the height a width needs comes from heightForWidth, and a least height
    // of one narrow column would hold every wider grid to the height of that column.
    int tallest = 0;
    for (const QWidget* tile : m_tiles)
        tallest = std::max(tallest, tile->heightForWidth(m_leastWidth));
    return {m_leastWidth, tallest};
}

void TileGrid::resizeEvent(QResizeEvent*)
{
    arrange(width(), true);
}

std::vector<std::filesystem::path> TileGrid::localFiles(const QList<QUrl>& urls)
{
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdU16String());
    return files;
}

void TileGrid::setTargeted(bool targeted)
{
    // Reports changes alone, so repeated calls with the same state stay silent.
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    if (onTargeted)
        onTargeted(targeted);
}

void TileGrid::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls() || localFiles(event->mimeData()->urls()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void TileGrid::dragLeaveEvent(QDragLeaveEvent* event)
{
    setTargeted(false);
    event->accept();
}

void TileGrid::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the targeted state ends here, even when the drop
    // is refused.
    setTargeted(false);
    const std::vector<std::filesystem::path> files = localFiles(event->mimeData()->urls());
    if (files.empty() || !onDrop || !onDrop(files)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}
