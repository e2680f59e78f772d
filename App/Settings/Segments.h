#pragma once

// A small segmented control: one capsule segment per title on a washed capsule, the chosen one
// raised on a surface-coloured pill that slides to a newly chosen segment. The owner maps the
// segments' positions to its values.

#include "App/Look/Theme.h"

#include <QFont>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class QVariantAnimation;
class RoundedFont;

class Segments : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 2;
    static constexpr int padding = 3;
    static constexpr int labelPaddingX = 10;
    static constexpr int labelPaddingY = 5;
    static constexpr double backOpacity = 0.7;
    static constexpr double shadowOpacity = 0.14;
    static constexpr int slideMs = 300;   // the spring's response

    Segments(Theme& theme, const RoundedFont& font, QStringList titles, int selected, QWidget* parent = nullptr);

    [[nodiscard]] int selected() const { return m_selected; }
    // Slides the pill to the segment; a position outside the titles is ignored.
    void setSelected(int index);
    [[nodiscard]] const QStringList& titles() const { return m_titles; }
    [[nodiscard]] QRectF segmentRect(int index) const;
    // Where the pill is now, also while it slides.
    [[nodiscard]] QRectF pillRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // A click chose another segment.
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] double segmentWidth(int index) const;

    Theme& m_theme;
    QFont m_font;
    QStringList m_titles;
    int m_selected;
    QRectF m_pill;
    QVariantAnimation* m_slide;
};
