#pragma once

// The window's main action: a full-width prominent soft button that also answers Return. While
// busy it shows its busy title and is disabled; a caller may disable it further (setEnabled).

#include "App/Look/Theme.h"

#include <QString>
#include <QWidget>

#include <functional>

class RoundedFont;
class SoftButton;

class PrimaryButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 4;   // above and below the label's capsule

    PrimaryButton(Theme& theme, const RoundedFont& font, QString title, QString busyTitle, std::function<void()> action,
                  QWidget* parent = nullptr);

    [[nodiscard]] static const QString& label(const QString& title, const QString& busyTitle, bool busy)
    {
        return busy ? busyTitle : title;
    }

    [[nodiscard]] bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    void setTitle(const QString& title);
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    [[nodiscard]] SoftButton* button() const { return m_button; }

private:
    void press();
    void refresh();

    QString m_title;
    QString m_busyTitle;
    bool m_busy = false;
    std::function<void()> m_action;
    SoftButton* m_button;
};
