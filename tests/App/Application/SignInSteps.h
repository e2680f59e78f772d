#pragma once

// The sign-in window's steps, as a user takes them: the e-mail address, the code the local service
// issued, typed in (its sixth digit signs in), then a username for the new account.

#include "App/Application/AppDelegate.h"
#include "App/Cloud/Cloud.h"
#include "App/Controls/PrimaryButton.h"
#include "App/Controls/SoftButton.h"
#include "App/Guide/PettingGuideWindow.h"
#include "App/Panel/NotchWindow.h"
#include "App/SignIn/SignInView.h"
#include "App/SignIn/SignInWindow.h"
#include "App/Windows/RoomWindow.h"
#include "Kit/Cloud/Account.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/App/Application/Desk.h"

#include <QLineEdit>
#include <QWindow>
#include <QtTest/QTest>

#include <functional>
#include <vector>

namespace SignInSteps {

inline std::vector<Desk::Script::Step> codeAndUsername(std::function<SignInView*()> view, LoopbackService& service,
                                                       QString email, QString username)
{
    return {
        [view, &service, email] {
            if (view()->step() != SignInView::Step::code)
                return false;
            QTest::keyClicks(view()->field(SignInView::Field::code), service.code(email).value_or(QString()));
            return true;
        },
        [view, username] {
            if (view()->step() != SignInView::Step::username)
                return false;
            QTest::keyClicks(view()->field(SignInView::Field::username), username);
            view()->button()->button()->click();
            return true;
        },
    };
}

// The whole sign-in of a new account through the application's sign-in window, ending once the
// pet is out; the one-time petting guide that then opens is closed.
inline std::vector<Desk::Script::Step> throughTheWindow(AppDelegate& delegate, LoopbackService& service, QString email, QString username)
{
    auto view = [&delegate]() -> SignInView* { return delegate.signIn().view(); };
    std::vector<Desk::Script::Step> steps{[&delegate, view, email] {
        RoomWindow* window = delegate.signIn().window();
        if (!window || !window->isVisible() || !window->windowHandle()->isExposed())
            return false;
        QTest::keyClicks(view()->field(SignInView::Field::email), email);
        view()->button()->button()->click();
        return true;
    }};
    for (Desk::Script::Step& step : codeAndUsername(view, service, email, std::move(username)))
        steps.push_back(std::move(step));
    steps.push_back([&delegate] {
        if (delegate.cloud().account().state() != Account::State::signedIn() || !delegate.window()->isShown())
            return false;
        delegate.guide().close();
        return true;
    });
    return steps;
}

// steps with more inserted before the one at index.
inline std::vector<Desk::Script::Step> inserted(std::vector<Desk::Script::Step> steps, std::size_t index,
                                                std::vector<Desk::Script::Step> more)
{
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(index), more.begin(), more.end());
    return steps;
}

}   // namespace SignInSteps
