#pragma once

// The sign-in window's steps after the e-mail address, as a user takes them: the code the local
// service issued, typed in (its sixth digit signs in), then a username for the new account.

#include "App/Controls/PrimaryButton.h"
#include "App/SignIn/SignInView.h"
#include "App/Controls/SoftButton.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/App/Application/Desk.h"

#include <QLineEdit>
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

// steps with more inserted before the one at index.
inline std::vector<Desk::Script::Step> inserted(std::vector<Desk::Script::Step> steps, std::size_t index,
                                                std::vector<Desk::Script::Step> more)
{
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(index), more.begin(), more.end());
    return steps;
}

}   // namespace SignInSteps
