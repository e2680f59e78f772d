/*
 * Turns the result of an update check into one alert, and opens a page only when the first button
 * of the new-version alert is pressed. Closing that alert counts as its last button, so it opens
 * nothing.
 */
#include "App/Windows/UpdateWindow.h"

#include "App/Windows/Dialogs.h"

void showUpdateOutcome(Dialogs& dialogs, const Platform::FeedUpdater::Outcome& outcome, const QString& currentVersion,
                       const std::function<void(const QUrl&)>& openPage)
{
    using Kind = Platform::FeedUpdater::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::update: {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the version text
        // would not be replaced in turn.
        const int pressed = dialogs.alert(QStringLiteral("A new version of Tessiv is available"),
                                          QStringLiteral("Tessiv %1 is out; you have %2. Open its download page?")
                                              .arg(outcome.item.version, currentVersion),
                                          {QStringLiteral("Open Download Page"), QStringLiteral("Later")});
        if (pressed == 0 && openPage)
            openPage(outcome.item.page);
        return;
    }
    case Kind::upToDate:
        (void)dialogs.alert(QStringLiteral("You're up to date"),
                            QStringLiteral("Tessiv %1 is the newest version.").arg(currentVersion), {QStringLiteral("OK")});
        return;
    case Kind::failed:
        (void)dialogs.alert(QStringLiteral("Couldn't check for updates"), outcome.error, {QStringLiteral("OK")});
        return;
    }
}
