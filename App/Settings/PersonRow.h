#pragma once

// One person of the Friends tab's lists: the letter avatar, "@" and the username on one line, a
// caption under it, and the list's control at the trailing edge. A faded row (a request the user
// sent, a blocked account) dims the avatar and the name. Names are drawn as typed, never as markup.

#include "App/Look/Theme.h"
#include "Kit/Cloud/FriendEntry.h"

#include <QFont>
#include <QString>
#include <QWidget>

class LetterAvatar;
class RoundedFont;

class PersonRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int avatarSize = 30;
    static constexpr int spacing = 12;
    static constexpr int lineSpacing = 2;
    static constexpr int leastGap = 8;   // between the texts and the control
    static constexpr double fadedOpacity = 0.6;

    // "@mia", or "someone" without a username.
    [[nodiscard]] static QString nameLine(const std::optional<QString>& username);

    // Takes ownership of control, which may be null.
    PersonRow(Theme& theme, const RoundedFont& font, const FriendEntry& person, QString caption, bool faded, QWidget* control,
              QWidget* parent = nullptr);

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& caption() const { return m_caption; }
    [[nodiscard]] LetterAvatar* avatar() const { return m_avatar; }
    [[nodiscard]] QWidget* control() const { return m_control; }
    // Where the name and caption are drawn.
    [[nodiscard]] QRectF textRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QFont m_nameFont;
    QFont m_captionFont;
    QString m_name;
    QString m_caption;
    bool m_faded;
    LetterAvatar* m_avatar;
    QWidget* m_control;
};
