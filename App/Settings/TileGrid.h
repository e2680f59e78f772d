#pragma once

// A grid of library tiles in adaptive columns: as many columns of at least the least width as
// fit, sharing the width between them, with one spacing between columns and rows. Each row is as
// tall as its tallest tile, and shorter tiles sit centred in it. The whole grid takes drops of
// files: it reports when a drag of file URLs comes over it or goes, and hands a drop's file paths
// to `onDrop`, which says whether it took them.

#include <QList>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <vector>

class QGridLayout;
class QLayout;

class TileGrid : public QWidget {
    Q_OBJECT
public:
    // The number of columns of at least leastWidth that fit a width, never fewer than one.
    [[nodiscard]] static int columns(int width, int leastWidth, int spacing);

    TileGrid(int leastWidth, int spacing, QWidget* parent = nullptr);

    // Takes ownership; the tiles are laid out in the order they were added.
    void addTile(QWidget* tile);
    // Removes and deletes every tile.
    void clear();
    [[nodiscard]] const std::vector<QWidget*>& tiles() const { return m_tiles; }

    std::function<void(bool targeted)> onTargeted;
    // The local files of a drop, in the order dragged; never called with none.
    std::function<bool(const std::vector<std::filesystem::path>& files)> onDrop;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // The local files among URLs, in their order.
    [[nodiscard]] static std::vector<std::filesystem::path> localFiles(const QList<QUrl>& urls);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The tiles' places for a width, and the height they take.
    int arrange(int width, bool apply) const;
    void setTargeted(bool targeted);

    int m_leastWidth;
    int m_spacing;
    std::vector<QWidget*> m_tiles;
    bool m_targeted = false;
};
