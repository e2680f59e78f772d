#pragma once

// The sign-in window's content: the step of the account's state (the address, the e-mailed code,
// a username, or done) under the cushion, with the account's error beneath it. It holds only the
// three texts being typed and the focus; everything that lasts lives in the account, and every
// failure text shown is the account's.

#include "Kit/Cloud/Account.h"

#include <QSize>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <optional>
#include <vector>

class Heading;
class LinkButton;
class PrimaryButton;
class QGraphicsOpacityEffect;
class QLineEdit;
class QVariantAnimation;
class RoomField;
class RoundedFont;
class Theme;
class ThemedLabel;

class SignInView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize pageSize{380, 500};
    static constexpr int paddingX = 32;
    static constexpr int paddingTop = 44;
    static constexpr int paddingBottom = 26;
    static constexpr int cushionGap = 18;
    static constexpr int spacing = 18;
    static constexpr int errorGap = 14;
    static constexpr int stepShift = 6;            // points a new step rises while it fades in
    static constexpr int stepAnimationMs = 350;
    static constexpr int errorAnimationMs = 200;
    static constexpr auto sampleEmail = "you@example.com";

    // The step's identity is the account's state itself: a code sent to another address is
    // another step.
    enum class Step { email, code, username, done };
    enum class Field { email, code, username };

    struct Texts {
        QString title, caption;
        friend bool operator==(const Texts&, const Texts&) = default;
    };

    [[nodiscard]] static Step step(const Account::State& state);
    [[nodiscard]] static std::optional<Field> focus(const Account::State& state);
    // The heading of a state's step.
    [[nodiscard]] static Texts heading(const Account::State& state, bool usernameRemoved);
    // What the code field keeps of what was typed or pasted: its digits 0 to 9 in order, at most
    // six, so that what it submits is exactly what the account verifies.
    [[nodiscard]] static QString filteredCode(QStringView typed);
    // Empty once spaces and tabs are trimmed from both ends; line breaks count as text.
    [[nodiscard]] static bool isBlank(QStringView text);

    // The account outlives the view.
    SignInView(Account& account, Theme& theme, const RoundedFont& font, QWidget* parent = nullptr);

    [[nodiscard]] Step step() const { return m_step; }
    [[nodiscard]] QLineEdit* field(Field field) const;
    [[nodiscard]] RoomField* frame(Field field) const;
    [[nodiscard]] Heading* heading() const;
    // The main button of the step on screen; none for the done step.
    [[nodiscard]] PrimaryButton* button() const;
    [[nodiscard]] LinkButton* resendLink() const { return m_resend; }
    [[nodiscard]] LinkButton* changeEmailLink() const { return m_changeEmail; }
    [[nodiscard]] LinkButton* signOutLink() const { return m_signOut; }
    // The account's error, while it holds one.
    [[nodiscard]] QWidget* errorNote() const { return m_errorNote; }
    [[nodiscard]] ThemedLabel* errorText() const { return m_errorText; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One step's content and its main button (none for the done step).
    struct Page {
        Step step;
        QWidget* widget;
        Heading* heading;
        PrimaryButton* button;
    };

    QLineEdit* makeField(const QString& placeholder);
    void refresh();
    void showError();
    void fadeError(double opacity);   // the note's opacity, its effect off once it is opaque
    void focusStep();
    void codeEdited();
    void sendCode();
    void verify();
    void claim();
    QCoro::Task<> verifying(QString code);
    [[nodiscard]] const Page& page(Step step) const;

    Account& m_account;
    Theme& m_theme;
    const RoundedFont& m_font;
    Step m_step = Step::email;
    std::optional<Account::State> m_shownState;
    QLineEdit* m_email;
    QLineEdit* m_code;
    QLineEdit* m_username;
    LinkButton* m_resend = nullptr;
    LinkButton* m_changeEmail = nullptr;
    LinkButton* m_signOut = nullptr;
    QWidget* m_links = nullptr;
    QWidget* m_errorNote = nullptr;
    ThemedLabel* m_errorText = nullptr;
    QGraphicsOpacityEffect* m_errorFade = nullptr;
    QVariantAnimation* m_errorAnimation = nullptr;
    QWidget* m_steps = nullptr;
    QGraphicsOpacityEffect* m_stepFade = nullptr;
    QVariantAnimation* m_stepAnimation = nullptr;
    std::vector<Page> m_pages;
};
