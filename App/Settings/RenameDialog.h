#pragma once

// The small window that asks for a new name: its title, a name field, an optional note and the
// buttons "Rename" (or another confirming title) and "Cancel". It is shown without a loop of its own (show(), never exec()), so the
// rest of the application keeps running while it is open; the answer goes out through
// `onRename`, and every way of closing it ends with `onClosed`. Names come from users and from
// the account's server pets, so every text here is plain.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class RoomField;
class RoundedFont;
class SoftButton;
class Theme;
class ThemedLabel;

class RenameDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int width = 300;
    static constexpr int margin = 20;
    static constexpr int spacing = 14;
    static constexpr int buttonSpacing = 8;

    // "Rename" and a space followed by the name.
    [[nodiscard]] static QString titleFor(const QString& name);
    // A window title that shows the text as typed: Qt reads "[*]" in a title as the place of the
    // unsaved-changes mark, and "[*][*]" as the text "[*]".
    [[nodiscard]] static QString plainWindowTitle(const QString& text);

    // What the window says; every text is shown as typed.
    struct Texts {
        QString title;
        QString placeholder;
        QString confirm;
        std::optional<QString> message;
    };

    // Asks for a new name of the item called `name`, the field filled with `newName`.
    RenameDialog(Theme& theme, const RoundedFont& font, const QString& name, const QString& newName, QWidget* parent = nullptr);
    RenameDialog(Theme& theme, const RoundedFont& font, const Texts& texts, const QString& newName, QWidget* parent = nullptr);

    // Shows a dialog in place of the one `shown` holds, which closes; `closed` runs when the new one
    // closes while it is still the one shown.
    static void present(QPointer<RenameDialog>& shown, RenameDialog* dialog, std::function<void()> closed);

    std::function<void(const QString& newName)> onRename;
    std::function<void()> onClosed;

    [[nodiscard]] ThemedLabel* heading() const { return m_heading; }
    [[nodiscard]] ThemedLabel* message() const { return m_message; }
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] SoftButton* renameButton() const { return m_rename; }
    [[nodiscard]] SoftButton* cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void finish(bool renamed);

    ThemedLabel* m_heading;
    ThemedLabel* m_message = nullptr;
    QLineEdit* m_field;
    RoomField* m_frame;
    SoftButton* m_rename;
    SoftButton* m_cancel;
    QWidget* m_chrome;
    bool m_finished = false;
};
