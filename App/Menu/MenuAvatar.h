#pragma once

// One pet in the menu's picker: its portrait in a circle with a ring while it is the one out, its
// name under it. The rings ease in and out.

#include "App/Look/Theme.h"
#include "App/Menu/MenuContent.h"

#include <QAbstractButton>
#include <QFont>
#include <QImage>

#include <functional>
#include <optional>

class QVariantAnimation;
class RoundedFont;

class MenuAvatar : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 44;        // the portrait's circle
    static constexpr int nameWidth = 56;   // the tile's width, which the name is elided to
    static constexpr int ring = 2;
    static constexpr int gap = 2;   // between the portrait and the outer ring's circle
    static constexpr int portraitSide = side + 2 * gap;
    static constexpr int selectMs = 150;

    [[nodiscard]] static int tileHeight(const QFont& font);

    MenuAvatar(Theme& theme, const RoundedFont& font, std::optional<QImage> image, const MenuContent::Avatar& avatar,
               std::function<void()> choose, QWidget* parent = nullptr);

    [[nodiscard]] const MenuContent::Avatar& avatar() const { return m_avatar; }
    void setAvatar(const MenuContent::Avatar& avatar);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    std::optional<QImage> m_image;
    MenuContent::Avatar m_avatar;
    QFont m_selectedFont;
    QFont m_plainFont;
    double m_shown = 0;
    QVariantAnimation* m_selection;
};
