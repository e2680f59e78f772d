/*
 * Turns the account's state into one visible step and passes what is typed back to the account.
 * The constructor builds a page for each step and connects the account's signals: state, progress
 * and username removal lead to refresh(), errors to showError(). Typing reaches refresh() too, for
 * the code by way of codeEdited(), which submits a full code by itself. sendCode(), verify() and
 * claim() only start tasks; the page changes when the account reports a new state. refresh() tells
 * a new step from a mere update by comparing that state with m_shownState.
 */
#include "App/SignIn/SignInView.h"

#include "App/Controls/Heading.h"
#include "App/Controls/LinkButton.h"
#include "App/Controls/PrimaryButton.h"
#include "App/Controls/RoomField.h"
#include "App/Controls/SymbolIcon.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/SignIn/Cushion.h"
#include "App/Windows/RoomWindowChrome.h"
#include "Kit/MainThread.h"
#include "Kit/TaskHandle.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr double errorSize = 12;
constexpr double codeSize = 26;
constexpr double codeTracking = 10;

// Lays parts out in a column, centred, at the steps' spacing.
QWidget* column(std::initializer_list<QWidget*> parts)
{
    // The page starts without a parent; the layout that later takes it adopts it, just as this
    // layout adopts the parts.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SignInView::spacing);
    for (QWidget* part : parts) {
        // Parts without an alignment fill the column's width; aligned ones, such as the links,
        // keep their preferred width in the middle.
        const bool wide = qobject_cast<Heading*>(part) || qobject_cast<RoomField*>(part) || qobject_cast<PrimaryButton*>(part);
        layout->addWidget(part, 0, wide ? Qt::Alignment() : Qt::AlignHCenter);
    }
    return page;
}

// The claim's answer shows through the account's state; the task only has to run.
QCoro::Task<> claiming(Account& account, QString name)
{
    // The name was taken by value, so it lives in this coroutine's frame and does not depend on
    // the lambda that started it. The bool is dropped.
    QCoro::Task<bool> claim = account.claim(std::move(name));
    co_await std::move(claim);
}

}   // namespace

SignInView::Step SignInView::step(const Account::State& state)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a kind is added.
    switch (state.kind) {
    case Account::State::Kind::signedOut:
        return Step::email;
    case Account::State::Kind::codeSent:
        return Step::code;
    case Account::State::Kind::needsUsername:
        return Step::username;
    case Account::State::Kind::signedIn:
        break;
    }
    return Step::done;
}

std::optional<SignInView::Field> SignInView::focus(const Account::State& state)
{
    // Derived from step(), so the focused field and the visible page agree. The done step has no
    // field, and focusStep() then clears the focus.
    switch (step(state)) {
    case Step::email:
        return Field::email;
    case Step::code:
        return Field::code;
    case Step::username:
        return Field::username;
    case Step::done:
        break;
    }
    return std::nullopt;
}

SignInView::Texts SignInView::heading(const Account::State& state, bool usernameRemoved)
{
    switch (step(state)) {
    case Step::email:
        return {QStringLiteral("Sign in to Tessiv"),
                QStringLiteral("Your pet earns XP while you pet it. We'll email you a 6-digit code, no password needed.")};
    case Step::code:
        return {QStringLiteral("Check your email"), QStringLiteral("Type the 6-digit code we sent to %1.").arg(state.email)};
    case Step::username:
        if (usernameRemoved)
            return {QStringLiteral("Pick a new username"),
                    QStringLiteral("Your last one broke the username rules, so it was removed. Your pets and XP are safe.")};
        return {QStringLiteral("Pick a username"),
                QStringLiteral("It's how friends will find you. 3 to 20 letters or numbers, and one underscore if you like.")};
    case Step::done:
        break;
    }
    return {QStringLiteral("You're in"), QStringLiteral("Your pet is back on your screen.")};
}

QString SignInView::filteredCode(QStringView typed)
{
    // Digits are picked out before the cut, so separators do not use up places: "12-34 5678" gives
    // 12345678 and then 123456.
    return Account::codeDigits(typed).left(Account::codeLength);
}

bool SignInView::isBlank(QStringView text)
{
    // Empty text skips the loop and counts as blank, which keeps the button disabled before
    // anything is typed.
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    return true;
}

SignInView::SignInView(Account& account, Theme& theme, const RoundedFont& font, QWidget* parent)
    : QWidget(parent),
      m_account(account),
      m_theme(theme),
      m_font(font),
      m_email(makeField(QString::fromLatin1(sampleEmail))),
      m_code(makeField(QStringLiteral("000000"))),
      m_username(makeField(QStringLiteral("dedur_fan")))
{
    // The size is fixed first because the chrome takes its geometry from rect(). As the first
    // child, the chrome lies beneath everything added later.
    setFixedSize(pageSize);
    (new RoomWindowChrome(theme, this))->setGeometry(rect());
    setAutoFillBackground(false);

    // The address.
    auto* emailButton = new PrimaryButton(theme, font, QStringLiteral("Email Me a Code"), QStringLiteral("Sending…"), [this] { sendCode(); });
    // Headings start empty: refresh() fills in the one of the current step.
    auto* emailHeading = new Heading(theme, font, QString(), QString());
    // Pages must be pushed in the order of Step, since page() uses the enum's value as the index:
    // email 0, code 1, username 2, done 3. In another order, refresh() would show one page and set
    // the heading of another.
    m_pages.push_back({Step::email, column({emailHeading, new RoomField(theme, font, m_email), emailButton}), emailHeading, emailButton});
    connect(m_email, &QLineEdit::returnPressed, this, &SignInView::sendCode);
    connect(m_email, &QLineEdit::textChanged, this, &SignInView::refresh);

    // The code.
    auto* codeButton = new PrimaryButton(theme, font, QStringLiteral("Sign In"), QStringLiteral("Signing In…"), [this] { verify(); });
    auto* codeHeading = new Heading(theme, font, QString(), QString());
    auto* codeField = new RoomField(theme, font, m_code);
    QFont digits = font.font(codeSize, QFont::DemiBold);
    digits.setLetterSpacing(QFont::AbsoluteSpacing, codeTracking);
    m_code->setFont(digits);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_resend = new LinkButton(theme, font, QStringLiteral("Send a new code"), [this] {
        // Clearing goes through codeEdited() with empty text, which disables the button and
        // submits nothing. The task below captures the account alone, not this view.
        m_code->clear();
        TaskHandle::start(&m_account, [account = &m_account] { return account->resendCode(); });
    });
    m_changeEmail = new LinkButton(theme, font, QStringLiteral("Use a different email"), [this] {
        m_code->clear();
        m_account.changeEmail();
    });
    // The two links share a parent so that refresh() can disable both with one call while the
    // account works.
    m_links = new QWidget;
    auto* links = new QHBoxLayout(m_links);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(spacing);
    links->addWidget(m_resend, 0, Qt::AlignVCenter);
    links->addWidget(m_changeEmail, 0, Qt::AlignVCenter);
    m_pages.push_back({Step::code, column({codeHeading, codeField, codeButton, m_links}), codeHeading, codeButton});
    connect(m_code, &QLineEdit::returnPressed, this, &SignInView::verify);
    connect(m_code, &QLineEdit::textChanged, this, &SignInView::codeEdited);

    // The username, after an "@" that is drawn but not typed.
    auto* nameButton = new PrimaryButton(theme, font, QStringLiteral("Continue"), QStringLiteral("Saving…"), [this] { claim(); });
    auto* nameHeading = new Heading(theme, font, QString(), QString());
    auto* nameRow = new QWidget;
    auto* row = new QHBoxLayout(nameRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(new ThemedLabel(theme, QStringLiteral("@"), font.font(RoomField::textSize, QFont::Normal), Theme::inkSoft), 0,
                   Qt::AlignVCenter);
    // The stretch of 1 gives the field all the width that the "@" leaves.
    row->addWidget(m_username, 1, Qt::AlignVCenter);
    m_signOut = new LinkButton(theme, font, QStringLiteral("Sign out"), [this] {
        TaskHandle::start(&m_account, [account = &m_account] { return account->signOut(); });
    });
    m_pages.push_back({Step::username, column({nameHeading, new RoomField(theme, font, nameRow), nameButton, m_signOut}), nameHeading,
                       nameButton});
    connect(m_username, &QLineEdit::returnPressed, this, &SignInView::claim);
    connect(m_username, &QLineEdit::textChanged, this, &SignInView::refresh);

    auto* doneHeading = new Heading(theme, font, QString(), QString());
    // This page has no button, so code that walks the pages must check for null, and button()
    // returns null here.
    m_pages.push_back({Step::done, column({doneHeading}), doneHeading, nullptr});

    // The steps, of which only the current one shows; it fades in as it rises into place.
    m_steps = new QWidget;
    auto* steps = new QVBoxLayout(m_steps);
    steps->setContentsMargins(0, 0, 0, 0);
    // All pages start hidden; the refresh() at the end of the constructor shows the right one.
    for (const Page& p : m_pages) {
        steps->addWidget(p.widget);
        p.widget->hide();
    }
    // An effect repaints all it covers for any change inside, a text cursor's blink too: it is on
    // only while a fade runs.
    m_stepFade = new QGraphicsOpacityEffect(m_steps);
    m_stepFade->setOpacity(1);
    m_stepFade->setEnabled(false);
    m_steps->setGraphicsEffect(m_stepFade);
    m_stepAnimation = new QVariantAnimation(this);
    m_stepAnimation->setDuration(stepAnimationMs);
    m_stepAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_stepAnimation->setStartValue(0.0);
    m_stepAnimation->setEndValue(1.0);
    // One value drives both effects: at 0 the step is transparent and 6 points low, at 0.5 half
    // opaque and 3 points low, at 1 in place with the effect off.
    connect(m_stepAnimation, &QVariantAnimation::valueChanged, this, [this, steps](const QVariant& value) {
        const double share = value.toDouble();
        m_stepFade->setOpacity(std::clamp(share, 0.0, 1.0));
        m_stepFade->setEnabled(share < 1);
        steps->setContentsMargins(0, qRound(stepShift * (1 - share)), 0, 0);
    });

    // The account's error, with its symbol, centred under the step.
    m_errorNote = new QWidget;
    auto* note = new QHBoxLayout(m_errorNote);
    note->setContentsMargins(0, errorGap, 0, 0);
    note->setSpacing(4);
    m_errorText = new ThemedLabel(theme, QString(), font.font(errorSize, QFont::Medium), Theme::alarm, ThemedLabel::Wrap::words);
    m_errorText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    note->addStretch();
    note->addWidget(new SymbolIcon(theme, QStringLiteral("exclamationmark.bubble.fill"), {errorSize, QFont::Normal, Theme::alarm}, QSizeF(errorSize + 2, errorSize + 2).toSize()), 0, Qt::AlignTop);
    note->addWidget(m_errorText);
    note->addStretch();
    m_errorFade = new QGraphicsOpacityEffect(m_errorNote);
    m_errorFade->setOpacity(0);
    m_errorNote->setGraphicsEffect(m_errorFade);
    m_errorNote->hide();
    m_errorAnimation = new QVariantAnimation(this);
    m_errorAnimation->setDuration(errorAnimationMs);
    m_errorAnimation->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_errorAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { fadeError(value.toDouble()); });
    // The account is asked again because this signal ends fades in both directions: after a
    // fade-in the error is still there and the note must stay. A fade cut short by stop() does not
    // emit it.
    connect(m_errorAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_account.error())
            m_errorNote->hide();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(paddingX, paddingTop, paddingX, paddingBottom);
    layout->setSpacing(0);
    layout->addWidget(new Cushion(theme), 0, Qt::AlignHCenter);
    layout->addSpacing(cushionGap);
    layout->addWidget(m_steps);
    layout->addWidget(m_errorNote);
    layout->addStretch();

    connect(&m_account, &Account::stateChanged, this, &SignInView::refresh);
    connect(&m_account, &Account::workingChanged, this, &SignInView::refresh);
    connect(&m_account, &Account::usernameRemovedChanged, this, &SignInView::refresh);
    connect(&m_account, &Account::errorChanged, this, &SignInView::showError);
    // The signals report only later changes, so the present state is read once by hand. Both calls
    // use the pages, links and effects made above and must come after them.
    refresh();
    showError();
}

QLineEdit* SignInView::makeField(const QString& placeholder)
{
    // Called from the member initialisers, so the edit has no parent yet; the constructor's body
    // puts it in its frame. The filter is what lets eventFilter() see its focus and Return key.
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->installEventFilter(this);
    return edit;
}

QLineEdit* SignInView::field(Field field) const
{
    switch (field) {
    case Field::email:
        return m_email;
    case Field::code:
        return m_code;
    case Field::username:
        break;
    }
    return m_username;
}

RoomField* SignInView::frame(Field which) const
{
    // The climb is needed because the edit need not be the frame's direct child: the username sits
    // in a row beside its "@".
    for (QWidget* w = field(which); w; w = w->parentWidget())
        if (auto* roomField = qobject_cast<RoomField*>(w))
            return roomField;
    return nullptr;
}

const SignInView::Page& SignInView::page(Step step) const
{
    return m_pages[static_cast<std::size_t>(step)];
}

Heading* SignInView::heading() const
{
    return page(m_step).heading;
}

PrimaryButton* SignInView::button() const
{
    return page(m_step).button;
}

void SignInView::refresh()
{
    const Account::State& state = m_account.state();
    const bool working = m_account.working();
    const Step now = step(state);
    // Never true on the first call, so the first step appears without a fade and without taking
    // the focus. While someone types, the state stays equal and the pages are left alone.
    const bool changed = m_shownState && *m_shownState != state;
    if (!m_shownState || changed) {
        for (const Page& p : m_pages)
            p.widget->setVisible(p.step == now);
        m_step = now;
        if (changed) {
            m_stepAnimation->stop();
            m_stepAnimation->start();
        }
    }
    // Stored only after the comparison above; a later call with the same state then does not
    // restart the fade.
    m_shownState = state;

    // Set on every call, not just for a new step, because usernameRemoved can change the wording
    // while the username step stays on screen.
    const Texts texts = heading(state, m_account.usernameRemoved());
    page(now).heading->setTexts(texts.title, texts.caption);
    for (const Page& p : m_pages)
        if (p.button)
            p.button->setBusy(working);
    // Emptiness is all that is checked here for the address and the name; what is wrong with them
    // is for the account to answer. The code must have its full length.
    page(Step::email).button->setEnabled(!isBlank(m_email->text()));
    page(Step::code).button->setEnabled(m_code->text().size() == Account::codeLength);
    page(Step::username).button->setEnabled(!isBlank(m_username->text()));
    m_links->setEnabled(!working);
    m_signOut->setEnabled(!working);

    // The first focus is left to showEvent().
    if (changed)
        focusStep();
}

void SignInView::showError()
{
    const std::optional<QString>& error = m_account.error();
    // The old text is kept when the error goes, so that it stays readable while it fades out.
    if (error)
        m_errorText->setText(*error);
    const double target = error ? 1.0 : 0.0;
    if (error)
        m_errorNote->show();
    // Off screen there is nothing to animate: the note jumps to its final opacity and visibility,
    // ready for the next show.
    if (!isVisible()) {
        fadeError(target);
        m_errorNote->setVisible(error.has_value());
        return;
    }
    m_errorAnimation->stop();
    // Starting from the present opacity avoids a jump when an error comes or goes in mid-fade: one
    // at 0.4 goes on from 0.4.
    m_errorAnimation->setStartValue(m_errorFade->opacity());
    m_errorAnimation->setEndValue(target);
    m_errorAnimation->start();
}

void SignInView::fadeError(double opacity)
{
    m_errorFade->setOpacity(opacity);
    m_errorFade->setEnabled(opacity < 1);
}

void SignInView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs at each showing, so a window that was closed and opened again also puts the cursor in
    // its step's field.
    focusStep();
}

bool SignInView::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Return belongs to the field, not to the window's default button: it asks even where
        // the button is disabled, and the account answers.
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key to the field as an ordinary press, from
        // which returnPressed reaches sendCode(), verify() or claim().
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            event->accept();
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The frame, not the edit, shows the focus, so the edit is matched to its Field first and
        // its frame is told.
        for (const Field f : {Field::email, Field::code, Field::username})
            if (field(f) == edit)
                frame(f)->setFocused(event->type() == QEvent::FocusIn);
        break;
    default:
        break;
    }
    // The event is passed on, not swallowed, so the edit still handles its keys and focus itself.
    return QWidget::eventFilter(watched, event);
}

void SignInView::focusStep()
{
    // The state is read when the posted block runs, not when it is posted, so the focus follows
    // the step that is current by then.
    MainThread::post(this, [this] {
        if (const std::optional<Field> f = focus(m_account.state()))
            field(*f)->setFocus(Qt::OtherFocusReason);
        else if (QWidget* focused = focusWidget())
            focused->clearFocus();
    });
}

void SignInView::codeEdited()
{
    const QString kept = filteredCode(m_code->text());
    if (kept != m_code->text()) {
        // setText() emits textChanged before it returns, so a nested call has already refreshed
        // and perhaps submitted. Going on here would do both twice.
        m_code->setText(kept);   // edits again, with the kept text
        return;
    }
    refresh();
    // The sixth digit submits without a click or Return. While the account works, a full code is
    // left in the field and not sent.
    if (kept.size() == Account::codeLength && !m_account.working())
        verify();
}

void SignInView::sendCode()
{
    // Return can reach this even while the button is busy, so the check cannot be left to the
    // button.
    if (m_account.working())
        return;
    TaskHandle::start(&m_account, [account = &m_account, email = m_email->text()] { return account->sendCode(email); });
}

void SignInView::verify()
{
    // Button, Return and codeEdited() all end here. Unlike an address or a name, an incomplete
    // code is never sent.
    if (m_account.working() || m_code->text().size() != Account::codeLength)
        return;
    TaskHandle::start(this, [this, code = m_code->text()] { return verifying(code); });
}

QCoro::Task<> SignInView::verifying(QString code)
{
    // The view may be destroyed during the wait. The pointer is then null, and the test after it
    // stops before any member is touched.
    QPointer self(this);
    QCoro::Task<> verified = m_account.verify(std::move(code));
    co_await std::move(verified);
    // A rejected or failed code leaves the step where it was: the field is emptied for the next try.
    if (self && m_account.state().kind == Account::State::Kind::codeSent)
        m_code->clear();
}

void SignInView::claim()
{
    if (m_account.working())
        return;
    // The name is copied at this moment, so later typing does not alter the request.
    TaskHandle::start(&m_account, [account = &m_account, name = m_username->text()] { return claiming(*account, name); });
}
