#pragma once

// The Account tab: the username with its change dialog, the e-mail address, the version, the Help
// card with the device report to copy and the guided sensor test, signing out, deleting the
// account after a confirmation, and the account's last error. Every account operation is the
// account's own: the room starts it and shows what the account publishes. Its own state (the
// open dialogs, the typed name, the "Copied" flag) starts afresh with each build of the tab.

#include "App/Services/CurrentReport.h"
#include "App/Settings/RenameDialog.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class Account;
class Clock;
class ErrorLine;
class PetModel;
class RoomRow;
class RoundedFont;
class SensorTestRows;
class SoftButton;
class TextButton;
class Theme;
class ThemedLabel;
class Updates;

class AccountRoom : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 14;
    static constexpr int footerPadding = 4;
    static constexpr std::chrono::milliseconds copiedFor{2000};

    static constexpr const char* reportCaption = "This computer, its screens and the light sensor, to paste in a message";
    static constexpr const char* usernameRule = "3 to 20 letters or numbers, and one underscore if you like.";
    static constexpr const char* deleteWarning =
        "Your username, your pets' XP and their pictures are removed from the server for good. Pets on this computer stay.";

    // What the room follows and draws with; every one outlives the room.
    struct Services {
        Theme& theme;
        const RoundedFont& font;
        Account& account;
        Updates& updates;
        PetModel& model;                 // for the report and the sensor test
        const ReportSources& report;
        const Clock& clock;              // the sensor test's countdown
        std::chrono::milliseconds copied = copiedFor;
    };

    // The version as shown: a build without an update feed is marked as a development build.
    [[nodiscard]] static QString versionText(const QString& version, bool hasFeed);
    [[nodiscard]] static QString usernameTitle(const std::optional<QString>& username);
    [[nodiscard]] static QString emailTitle(const std::optional<QString>& email);

    explicit AccountRoom(Services services, QWidget* parent = nullptr);
    ~AccountRoom() override;

    // Puts the device report on the clipboard and reads "Copied" for a while.
    void copyReport();
    void beginChange();
    // Hands the typed name to the account as it is; the account trims and judges it.
    void change(const QString& typed);
    void confirmDelete();

    void refresh();

    // For tests.
    [[nodiscard]] RoomRow* usernameRow() const { return m_usernameRow; }
    [[nodiscard]] RoomRow* emailRow() const { return m_emailRow; }
    [[nodiscard]] ThemedLabel* versionLabel() const { return m_version; }
    [[nodiscard]] SoftButton* changeButton() const { return m_change; }
    [[nodiscard]] SoftButton* copyButton() const { return m_copy; }
    [[nodiscard]] SoftButton* signOutButton() const { return m_signOut; }
    [[nodiscard]] TextButton* deleteButton() const { return m_delete; }
    [[nodiscard]] ErrorLine* errorLine() const { return m_error; }
    [[nodiscard]] ThemedLabel* errorText() const { return m_errorText; }
    [[nodiscard]] SensorTestRows* sensorTest() const { return m_sensorTest; }
    [[nodiscard]] RenameDialog* changeDialog() const { return m_dialog; }
    [[nodiscard]] QMessageBox* deleteDialog() const { return m_confirm; }
    [[nodiscard]] bool copied() const { return m_copied; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildAccountCard();
    QWidget* buildVersionCard();
    QWidget* buildHelpCard();
    QWidget* buildFooter();

    Services m_services;
    bool m_copied = false;
    QString m_newName;

    RoomRow* m_usernameRow = nullptr;
    RoomRow* m_emailRow = nullptr;
    ThemedLabel* m_version = nullptr;
    SoftButton* m_change = nullptr;
    SoftButton* m_copy = nullptr;
    SoftButton* m_signOut = nullptr;
    TextButton* m_delete = nullptr;
    ErrorLine* m_error = nullptr;
    ThemedLabel* m_errorText = nullptr;
    SensorTestRows* m_sensorTest = nullptr;
    QPointer<RenameDialog> m_dialog;
    QPointer<QMessageBox> m_confirm;
};
