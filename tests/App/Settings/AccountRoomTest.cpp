/*
 * Uses the Account page as a person would: it clicks the page's buttons and reads its labels,
 * dialogs and error line. Behind the page is a real account whose requests go to a scripted
 * backend, so a test sets up or holds an answer before the click that needs it. Answers arrive
 * through the event loop, which is why most tests wait for a visible change before checking the
 * recorded calls. The version text is tested apart from the page, with a table of cases.
 */
#include "App/Controls/ErrorLine.h"
#include "App/Controls/RoomRow.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/TextButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Settings/AccountRoom.h"
#include "App/Settings/RenameDialog.h"
#include "App/Settings/SensorTestRows.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/CloudError.h"
#include "tests/App/Controls/Stage.h"
#include "tests/App/Settings/AccountRoomFixture.h"
#include "tests/WaitUntil.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>

using Op = ScriptedBackend::Op;

namespace {

// One row of the version table. `name` becomes part of the test's name, so it must be unique and
// hold just letters, digits or underscores.
struct VersionCase {
    const char* name;
    const char* version;
    bool hasFeed;
    const char* shown;
};
class VersionText : public testing::TestWithParam<VersionCase> {};


}   // namespace

TEST_P(VersionText, MarksBuildsWithoutAnUpdateFeed)
{
    // A numbered version gets the mark when there is no feed, as "2.1" becomes "2.1
    // (development)". The text "development" is left alone, so it is never marked twice.
    EXPECT_EQ(AccountRoom::versionText(QString::fromUtf8(GetParam().version), GetParam().hasFeed), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionText,
                         testing::Values(VersionCase{"WithoutFeed", "2.1", false, "2.1 (development)"},
                                         VersionCase{"WithFeed", "2.1", true, "2.1"},
                                         VersionCase{"NoVersionWithoutFeed", "development", false, "development"},
                                         VersionCase{"NoVersionWithFeed", "development", true, "development"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountRoomFixture, WithoutUsernameOrAddressTheRowsSaySoAndChangeStartsEmpty)
{
    AccountRoom& shown = make();
    EXPECT_EQ(shown.usernameRow()->title()->text(), QStringLiteral("No username yet"));
    EXPECT_EQ(shown.emailRow()->title()->text(), QStringLiteral("Email not known yet"));
    EXPECT_EQ(shown.versionLabel()->text(), QStringLiteral("development"));
    EXPECT_TRUE(shown.errorLine()->isHidden());
    QTest::mouseClick(shown.changeButton(), Qt::LeftButton);
    // An assertion rather than an expectation, because the lines below use the dialog and would
    // crash without it.
    ASSERT_TRUE(shown.changeDialog());
    EXPECT_EQ(shown.changeDialog()->heading()->text(), QStringLiteral("Change your username"));
    EXPECT_EQ(shown.changeDialog()->field()->text(), QString());
    EXPECT_EQ(shown.changeDialog()->field()->placeholderText(), QStringLiteral("Username"));
    EXPECT_EQ(shown.changeDialog()->renameButton()->text(), QStringLiteral("Change"));
    EXPECT_EQ(shown.changeDialog()->message()->text(), QString::fromUtf8(AccountRoom::usernameRule));
    QTest::mouseClick(shown.changeDialog()->cancelButton(), Qt::LeftButton);
    // The dialog goes away on a later turn of the event loop, not within the click.
    settle();
    EXPECT_FALSE(shown.changeDialog());
    // Covers the whole test: neither showing the page nor opening and cancelling the dialog asks
    // the backend for anything.
    EXPECT_TRUE(backend.calls().empty());
}

TEST_F(AccountRoomFixture, ChangeHandsTheTypedNameToTheAccountAndTheRowFollows)
{
    signIn();
    AccountRoom& shown = make();
    EXPECT_EQ(shown.usernameRow()->title()->text(), QStringLiteral("@mochi"));
    EXPECT_EQ(shown.emailRow()->title()->text(), QStringLiteral("mochi@example.org"));
    QTest::mouseClick(shown.changeButton(), Qt::LeftButton);
    ASSERT_TRUE(shown.changeDialog());
    EXPECT_EQ(shown.changeDialog()->field()->text(), QStringLiteral("mochi"));

    // Must be set before the click, since the request is made as a result of it.
    backend.answer<Op::claimUsername>(Profile{accountOwner, QStringLiteral("mochi_2")});
    shown.changeDialog()->field()->setText(QStringLiteral("  Mochi_2 \n"));
    QTest::mouseClick(shown.changeDialog()->renameButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown.usernameRow()->title()->text() == QStringLiteral("@mochi_2"); }, 2000));
    ASSERT_EQ(backend.calls(Op::claimUsername).size(), 1u);
    // The row shows the scripted answer whatever was typed, so the argument sent is what proves
    // that "  Mochi_2 \n" was turned into "mochi_2".
    EXPECT_EQ(backend.calls(Op::claimUsername)[0].arguments.dump(), R"(["mochi_2"])") << "the account trims and lower-cases";
}

TEST_F(AccountRoomFixture, ARefusedNameShowsTheAccountsMessageUnderTheButtons)
{
    signIn();
    AccountRoom& shown = make();
    // Calls the page directly, without the dialog. The name "no" is turned down before any
    // request, as the empty call list below shows.
    shown.change(QStringLiteral("no"));
    ASSERT_TRUE(waitUntil([&] { return !shown.errorLine()->isHidden(); }, 2000));
    EXPECT_EQ(shown.errorText()->text(), CloudError(CloudError::Case::usernameInvalid).message());
    EXPECT_TRUE(backend.calls(Op::claimUsername).empty());
    // The line follows the account's error at once, with no wait in between.
    account.setError(std::nullopt);
    EXPECT_TRUE(shown.errorLine()->isHidden());
}

TEST_F(AccountRoomFixture, WhileWorkingChangeAndDeleteAreDisabledAndSignOutStillSignsOut)
{
    signIn();
    AccountRoom& shown = make();
    QTest::mouseClick(shown.deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(shown.deleteDialog());
    EXPECT_EQ(shown.deleteDialog()->text(), QStringLiteral("Delete your account?"));
    EXPECT_EQ(shown.deleteDialog()->informativeText(), QString::fromUtf8(AccountRoom::deleteWarning));
    // Found by its text, as the message box has other buttons too; it stays null if none matches.
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : shown.deleteDialog()->buttons())
        if (button->text() == QStringLiteral("Delete Account"))
            remove = button;
    ASSERT_TRUE(remove);
    // Keeps the deletion unanswered, so the account stays in its working state while the buttons
    // are checked.
    backend.hold(Op::deleteAccount);
    remove->click();
    ASSERT_TRUE(waitUntil([this] { return account.working(); }, 2000));
    EXPECT_FALSE(shown.changeButton()->isEnabled());
    EXPECT_FALSE(shown.deleteButton()->isEnabled());
    EXPECT_TRUE(shown.signOutButton()->isEnabled());
    EXPECT_TRUE(shown.copyButton()->isEnabled());
    // Called directly because a disabled button ignores clicks. The method itself must refuse to
    // open the dialog while the account is working.
    shown.beginChange();
    EXPECT_FALSE(shown.changeDialog());

    QTest::mouseClick(shown.signOutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return account.state() == Account::State::signedOut(); }, 2000));
    // The held deletion now fails, after the sign-out. Settling lets that late answer be dealt
    // with while the account and the page still exist.
    EXPECT_TRUE(backend.releaseFailing(Op::deleteAccount, CloudError::Case::offline));
    settle();
}

TEST_F(AccountRoomFixture, CopyPutsTheReportOnTheClipboardAndReadsCopiedUntilTheFirstReset)
{
    signIn();
    // With 400 ms, the first press resets the button at about 400 ms and the second, made about
    // 200 ms in, would do so at about 600 ms.
    AccountRoom& shown = make(std::chrono::milliseconds(400));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QElapsedTimer since;
    // Started before the first press, so the measured time cannot come out shorter than the real
    // one.
    since.start();
    QTest::mouseClick(shown.copyButton(), Qt::LeftButton);
    EXPECT_EQ(shown.copyButton()->text(), QStringLiteral("Copied"));
    const QString report = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(report.contains(QStringLiteral("mochi"))) << report.toStdString();
    QTest::qWait(200);
    // Replaced so that the second press leaves a trace; the report would otherwise look the same
    // as before.
    QGuiApplication::clipboard()->setText(QStringLiteral("between"));
    QTest::mouseClick(shown.copyButton(), Qt::LeftButton);
    EXPECT_NE(QGuiApplication::clipboard()->text(), QStringLiteral("between")) << "the second press copies again";
    ASSERT_TRUE(waitUntil([&] { return !shown.copied(); }, 2000));
    // The limit of 590 lies between the two reset times. A press that restarted the wait would end
    // at about 600 ms and fail here.
    EXPECT_LT(since.elapsed(), 590) << "the first press's reset ends it";
    EXPECT_EQ(shown.copyButton()->text(), QStringLiteral("Copy"));
}

TEST_F(AccountRoomFixture, HoldsTheSensorTestRowsOfTheModelsRun)
{
    AccountRoom& shown = make();
    ASSERT_TRUE(shown.sensorTest());
    EXPECT_EQ(shown.sensorTest()->shownLook().title, QStringLiteral("Sensor test"));
    // With the model as the fixture makes it, the row asks for the setting that the test depends
    // on.
    EXPECT_EQ(shown.sensorTest()->row()->caption()->text(), QStringLiteral("Turn on Cover the sensor in Petting first"));
}

TEST_F(AccountRoomFixture, RendersInLightAndDark)
{
    signIn();
    // Set before the page is built, so that the pictures include the error line.
    account.setError(QStringLiteral("That username is taken."));
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        theme.setAppearance(appearance);
        // Built anew for each appearance and deleted at the end of the turn, before the theme
        // changes again.
        auto* shown = new AccountRoom({theme, font, account, updates, model, sources, pet.clock});
        const QString name = QStringLiteral("account-room-") + (appearance == Theme::Appearance::light ? QStringLiteral("light") : QStringLiteral("dark"));
        const QImage image = renderOnStage(theme, *shown, 452, name);
        // Compared with the paper colour of the appearance just set, so a page that kept the other
        // one would show up.
        EXPECT_TRUE(near(pixelOf(image, {2, 2}), theme.colour(Theme::paper))) << name.toStdString();
        delete shown;
    }
}
