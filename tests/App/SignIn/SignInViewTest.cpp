/*
 * Drives the sign-in view through its email, code, username and done steps by typing and clicking
 * in an active window. Input goes to the view, which asks the account, which calls a scripted
 * backend; the account's new state comes back as a step, a focused field and perhaps an error
 * note. The rules for texts, focus, code filtering and blank input are static and are checked
 * without a window. Answers, failures and holds must be scripted before the input that leads to
 * the call, and settle() has to run before the outcome is read.
 */
#include "App/SignIn/SignInView.h"

#include "App/Controls/Heading.h"
#include "App/Controls/LinkButton.h"
#include "App/Controls/PrimaryButton.h"
#include "App/Controls/RoomField.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/SignIn/SignInWindow.h"
#include "App/Windows/RoomWindow.h"
#include "Kit/Cloud/CloudError.h"
#include "Platform/Defaults/Defaults.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/Kit/Cloud/Started.h"
#include "tests/Renders.h"
#include "tests/WaitUntil.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using Op = ScriptedBackend::Op;
using State = Account::State;
using Field = SignInView::Field;

namespace {

const Uuid me = *Uuid::parse(std::string_view("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QString address = QStringLiteral("rue@example.com");

struct HeadingCase {
    const char* name;
    State state;
    // Whether the former username was taken away. The state is the same either way, so the heading
    // needs this flag to choose between its two texts.
    bool removed;
    const char* title;
    const char* caption;
    // Empty when the step has no field to type in.
    std::optional<Field> focus;
};

class SignInHeading : public testing::TestWithParam<HeadingCase> {};

// The window over a scripted account, shown and active so that focus and keys reach it.
struct SignInViewTest : testing::Test {
    // Declared first because the defaults keep their data in it. Each test gets a new fixture and
    // so an empty folder, and nothing stored by one test reaches the next.
    QTemporaryDir dir;
    Platform::Defaults defaults{QStringLiteral("test"), dir.path()};
    ScriptedBackend backend;
    Account account{backend, defaults};
    Theme theme;
    RoundedFont font = RoundedFont::choose();
    // Declared last and so destroyed first, while the account, theme and font it uses still exist.
    SignInWindow window{theme, font};

    // Fixed, so the renders do not depend on the theme's starting appearance.
    SignInViewTest() { theme.setAppearance(Theme::Appearance::light); }

    // Shows the window and waits until it is active, because Qt reports no focus widget while no
    // window of the application has the focus. The view is fetched last, as it exists only after
    // show().
    SignInView& open()
    {
        window.show(account);
        QApplication::setActiveWindow(window.window());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.window()));
        settle();
        return *window.view();
    }
    // Lets queued work run. One event may post the next, so a single turn might not reach the end
    // of a chain. It does not wait for timers to fall due; animations need qWait() or waitUntil().
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Reaches the code step through the account and not through the view, so the email field keeps
    // whatever the test typed, or stays empty. The recorded calls are cleared so that a test
    // counts only its own.
    void codeSent()
    {
        const Started<> sent(account.sendCode(address));
        ASSERT_EQ(account.state(), State::codeSent(address));
        settle();
        backend.clearCalls();
    }
    // Null when nothing has the focus and also when the focus is on something other than a line
    // edit, such as a button.
    [[nodiscard]] QLineEdit* focused() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    QImage render(const QString& name) const
    {
        const QImage image = window.window()->grab().toImage();
        keepRender(image, name);
        return image;
    }
};

}   // namespace

TEST_P(SignInHeading, EachStateHasItsTextsAndItsField)
{
    const HeadingCase& c = GetParam();
    const SignInView::Texts texts = SignInView::heading(c.state, c.removed);
    EXPECT_EQ(texts.title, QString::fromUtf8(c.title));
    EXPECT_EQ(texts.caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(SignInView::focus(c.state), c.focus);
}

// The two username cases share a state and a field and differ only in the flag. The address in the
// second caption comes from the state itself.
INSTANTIATE_TEST_SUITE_P(
    States, SignInHeading,
    testing::Values(
        HeadingCase{"SignedOut", State::signedOut(), false, "Sign in to Tessiv",
                    "Your pet earns XP while you pet it. We'll email you a 6-digit code, no password needed.", Field::email},
        HeadingCase{"CodeSent", State::codeSent(QStringLiteral("a@b.co")), false, "Check your email",
                    "Type the 6-digit code we sent to a@b.co.", Field::code},
        HeadingCase{"NeedsUsername", State::needsUsername(), false, "Pick a username",
                    "It's how friends will find you. 3 to 20 letters or numbers, and one underscore if you like.", Field::username},
        HeadingCase{"UsernameRemoved", State::needsUsername(), true, "Pick a new username",
                    "Your last one broke the username rules, so it was removed. Your pets and XP are safe.", Field::username},
        HeadingCase{"SignedIn", State::signedIn(), false, "You're in", "Your pet is back on your screen.", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Other characters are dropped first and the cut to six comes after. In the first pair, cutting
// first would keep "12a3 4" and leave only 1234.
TEST(SignInRules, TheCodeKeepsItsFirstSixDigitsAndBlankIgnoresOnlySpacesAndTabs)
{
    const std::pair<QString, QString> codes[] = {
        {QStringLiteral("12a3 4b-56"), QStringLiteral("123456")},
        {QStringLiteral("123456789"), QStringLiteral("123456")},
        {QString::fromUtf8("١٢٣٤٥٦7"), QStringLiteral("7")},   // other scripts' numerals are not the code's digits
        {QStringLiteral("abc"), QString()},
    };
    for (const auto& [typed, kept] : codes)
        EXPECT_EQ(SignInView::filteredCode(typed), kept) << typed.toStdString();
    EXPECT_TRUE(SignInView::isBlank(u" \t "));
    EXPECT_TRUE(SignInView::isBlank(u""));
    // A line break is not among the characters ignored, so it counts as something typed.
    EXPECT_FALSE(SignInView::isBlank(u"\n"));
    EXPECT_FALSE(SignInView::isBlank(u" a "));
}

// The button and the Return key follow different rules: the button needs text that is not blank,
// while Return always passes the field to the account and lets it judge.
TEST_F(SignInViewTest, TheEmailStepAsksOnlyForSomethingTypedButReturnAlwaysAsks)
{
    SignInView& view = open();
    EXPECT_EQ(view.step(), SignInView::Step::email);
    EXPECT_EQ(view.field(Field::email)->placeholderText(), QStringLiteral("you@example.com"));
    EXPECT_EQ(focused(), view.field(Field::email));
    EXPECT_TRUE(view.frame(Field::email)->isFocused());
    PrimaryButton* button = view.button();
    EXPECT_EQ(button->button()->text(), QStringLiteral("Email Me a Code"));
    EXPECT_FALSE(button->button()->isEnabled());
    render(QStringLiteral("sign-in-email"));

    QTest::keyClicks(view.field(Field::email), QStringLiteral("  \t"));
    EXPECT_FALSE(button->button()->isEnabled());
    view.field(Field::email)->clear();
    // The button is disabled at this point, so the request can only have come from the field.
    QTest::keyClick(view.field(Field::email), Qt::Key_Return);
    settle();
    // The account judged the empty address; no code went out and the message shows.
    ASSERT_TRUE(account.error());
    EXPECT_EQ(*account.error(), CloudError(CloudError::Case::invalidEmail).message());
    EXPECT_EQ(view.errorText()->text(), *account.error());
    EXPECT_TRUE(view.errorNote()->isVisible());
    EXPECT_TRUE(backend.calls(Op::sendCode).empty());
    EXPECT_FALSE(button->button()->isEnabled());
    // The note fades in, so the render waits out the animation with 50 ms to spare.
    QTest::qWait(SignInView::errorAnimationMs + 50);   // faded in
    render(QStringLiteral("sign-in-email-error"));

    // Keeps the answer back, so the state while the account works can be looked at before the step
    // changes.
    backend.hold(Op::sendCode);
    QTest::keyClicks(view.field(Field::email), address);
    ASSERT_TRUE(button->button()->isEnabled());
    QTest::keyClick(view.field(Field::email), Qt::Key_Return);   // the field's Return, not also the button's
    settle();
    EXPECT_EQ(backend.calls(Op::sendCode).size(), 1u);
    EXPECT_EQ(button->button()->text(), QStringLiteral("Sending…"));
    EXPECT_FALSE(button->button()->isEnabled());
    // A click while the first request is under way must not send a second code.
    QTest::mouseClick(button->button(), Qt::LeftButton);
    EXPECT_EQ(backend.calls(Op::sendCode).size(), 1u);
    ASSERT_TRUE(backend.release<Op::sendCode>({}));
    settle();
    EXPECT_EQ(view.step(), SignInView::Step::code);
    EXPECT_EQ(view.heading()->caption()->text(), QStringLiteral("Type the 6-digit code we sent to rue@example.com."));
    EXPECT_EQ(focused(), view.field(Field::code));
    // The step has changed already, but the note is still fading and counts as visible until the
    // animation ends.
    EXPECT_TRUE(waitUntil([&] { return !view.errorNote()->isVisible(); }, 1000));   // faded out
    render(QStringLiteral("sign-in-code"));
}

TEST_F(SignInViewTest, TheCodeFieldKeepsDigitsAndVerifiesOnceAtTheSixth)
{
    SignInView& view = open();
    codeSent();
    QLineEdit* code = view.field(Field::code);
    EXPECT_EQ(code->placeholderText(), QStringLiteral("000000"));

    // Letters and spaces vanish as they are typed. Three digits are left, too few to start a check
    // or to enable the button.
    QTest::keyClicks(code, QStringLiteral("1a2 3b"));
    EXPECT_EQ(code->text(), QStringLiteral("123"));
    EXPECT_FALSE(view.button()->button()->isEnabled());
    code->clear();

    // A wrong code: the account stays, the field empties and the message shows under the step.
    backend.fail(Op::verify, CloudError(CloudError::Case::invalidCode));
    // All nine digits arrive in one change, which must lead to one check of the first six and not
    // to one for each digit.
    code->insert(QStringLiteral("123456789"));   // pasted
    // Read before settle(), while the failure has not yet come back to empty the field.
    EXPECT_EQ(code->text(), QStringLiteral("123456"));
    settle();
    ASSERT_EQ(backend.calls(Op::verify).size(), 1u);
    // The second argument of the call is the code.
    EXPECT_EQ(backend.calls(Op::verify)[0].arguments[1], "123456");
    EXPECT_EQ(code->text(), QString());
    EXPECT_EQ(view.step(), SignInView::Step::code);
    EXPECT_EQ(focused(), code);
    EXPECT_EQ(view.errorText()->text(), CloudError(CloudError::Case::invalidCode).message());
    QTest::qWait(SignInView::errorAnimationMs + 50);
    render(QStringLiteral("sign-in-code-wrong"));

    // A sixth digit while the account works starts nothing; once it is done, Return does.
    backend.hold(Op::sendCode);
    QTest::mouseClick(view.resendLink(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(account.working());
    // The label follows the step and whether the account is working, so it reads like this even
    // though only a new code was asked for.
    EXPECT_EQ(view.button()->button()->text(), QStringLiteral("Signing In…"));
    EXPECT_FALSE(view.button()->button()->isEnabled());
    EXPECT_FALSE(view.resendLink()->isEnabled());
    EXPECT_FALSE(view.changeEmailLink()->isEnabled());
    QTest::keyClicks(code, QStringLiteral("654321"));
    settle();
    EXPECT_EQ(backend.calls(Op::verify).size(), 1u);
    // The digits typed meanwhile outlast the end of the resend, since Return sends them below. A
    // resend empties the field when it is asked for, not when it finishes.
    ASSERT_TRUE(backend.release<Op::sendCode>({}));
    settle();
    ASSERT_FALSE(account.working());
    EXPECT_TRUE(view.button()->button()->isEnabled());
    // Signing in takes two calls, the check of the code and then the profile. A profile without a
    // username is what leads to the username step.
    backend.answer<Op::verify>(CloudSession{me, address});
    backend.answer<Op::profile>(Profile{me, std::nullopt, 3, false});
    QTest::keyClick(code, Qt::Key_Return);
    settle();
    ASSERT_EQ(backend.calls(Op::verify).size(), 2u);
    EXPECT_EQ(backend.calls(Op::verify)[1].arguments[1], "654321");
    ASSERT_TRUE(waitUntil([&] { return account.state() == State::needsUsername(); }, 1000));
    settle();
    EXPECT_EQ(view.step(), SignInView::Step::username);
    EXPECT_EQ(code->text(), QStringLiteral("654321"));   // left alone after a success
    EXPECT_EQ(focused(), view.field(Field::username));
    render(QStringLiteral("sign-in-username"));
}

// The email is typed into the view, but the code is requested through the account directly, so the
// field's text can be compared at the end.
TEST_F(SignInViewTest, ADifferentEmailOrANewCodeEmptiesTheCode)
{
    SignInView& view = open();
    QTest::keyClicks(view.field(Field::email), address);
    codeSent();
    // Short of six digits, so nothing is sent and the code step stays.
    QTest::keyClicks(view.field(Field::code), QStringLiteral("12"));

    QTest::mouseClick(view.resendLink(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view.field(Field::code)->text(), QString());
    // codeSent() cleared the earlier call, so this one is the resend.
    EXPECT_EQ(backend.calls(Op::sendCode).size(), 1u);
    EXPECT_EQ(view.step(), SignInView::Step::code);

    QTest::keyClicks(view.field(Field::code), QStringLiteral("34"));
    QTest::mouseClick(view.changeEmailLink(), Qt::LeftButton);
    settle();
    EXPECT_EQ(account.state(), State::signedOut());
    EXPECT_EQ(view.step(), SignInView::Step::email);
    EXPECT_EQ(view.field(Field::code)->text(), QString());
    // Only the code is thrown away; the address stays, so it can be corrected without typing it
    // again.
    EXPECT_EQ(view.field(Field::email)->text(), address);
    EXPECT_EQ(focused(), view.field(Field::email));
}

// The account reaches its state from a saved session before the window opens, so the view has to
// start on the username step instead of moving there from another.
TEST_F(SignInViewTest, TheUsernameStepThenDoneWithNoField)
{
    backend.setSavedSession(CloudSession{me, address});
    backend.answer<Op::profile>(Profile{me, std::nullopt, 3, true});
    ASSERT_TRUE(account.restore());
    settle();
    ASSERT_EQ(account.state(), State::needsUsername());
    SignInView& view = open();
    EXPECT_EQ(view.heading()->title()->text(), QStringLiteral("Pick a new username"));
    EXPECT_EQ(view.field(Field::username)->placeholderText(), QStringLiteral("dedur_fan"));
    EXPECT_EQ(view.button()->button()->text(), QStringLiteral("Continue"));
    QTest::keyClicks(view.field(Field::username), QStringLiteral(" "));
    EXPECT_FALSE(view.button()->button()->isEnabled());
    // With the space typed before, the field now holds " Rue_Cat ". The backend must get
    // "rue_cat", so the name is trimmed and put in lower case on the way.
    QTest::keyClicks(view.field(Field::username), QStringLiteral("Rue_Cat "));
    ASSERT_TRUE(view.button()->button()->isEnabled());
    render(QStringLiteral("sign-in-username-removed"));

    backend.answer<Op::claimUsername>(Profile{me, QStringLiteral("rue_cat"), 3, false});
    QTest::mouseClick(view.button()->button(), Qt::LeftButton);
    settle();
    ASSERT_EQ(backend.calls(Op::claimUsername).size(), 1u);
    EXPECT_EQ(backend.calls(Op::claimUsername)[0].arguments[0], "rue_cat");
    ASSERT_EQ(account.state(), State::signedIn());
    EXPECT_EQ(view.step(), SignInView::Step::done);
    EXPECT_EQ(view.heading()->title()->text(), QStringLiteral("You're in"));
    // The last step has no button, so callers must expect null here.
    EXPECT_EQ(view.button(), nullptr);
    EXPECT_EQ(focused(), nullptr);
    render(QStringLiteral("sign-in-done"));
}

// Closing only hides this window: the same window object and view return, with the position and a
// half-typed address kept.
TEST_F(SignInViewTest, TheWindowIsBuiltOnceAndComesBackWhereItWasWithItsTexts)
{
    window.close();   // never shown: nothing happens
    EXPECT_EQ(window.window(), nullptr);

    SignInView& view = open();
    RoomWindow* first = window.window();
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Sign In to Tessiv"));
    EXPECT_EQ(first->size(), SignInView::pageSize);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The centre may be off by up to 3 pixels, which leaves room for rounding when sizes are
    // halved.
    EXPECT_NEAR(first->geometry().center().x(), screen.center().x(), 3);
    EXPECT_NEAR(first->geometry().center().y(), screen.center().y(), 3);

    QTest::keyClicks(view.field(Field::email), QStringLiteral("half@exa"));
    const QPoint moved = first->pos() + QPoint(40, 25);
    // Moved off centre, so that centring again on the second show would be noticed.
    first->move(moved);
    window.close();
    EXPECT_FALSE(first->isVisible());
    window.show(account);
    EXPECT_EQ(window.window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), moved);
    EXPECT_EQ(window.view(), &view);
    EXPECT_EQ(view.field(Field::email)->text(), QStringLiteral("half@exa"));
}
