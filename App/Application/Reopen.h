#pragma once

// What opening the running application again does: nothing until launching has built the pet
// panel; then the settings while signed in, and the sign-in window in every other state.

#include "Kit/Cloud/Account.h"

enum class Reopen { nothing, openSettings, showSignIn };

[[nodiscard]] inline Reopen reopenAction(bool panelBuilt, const Account::State& state)
{
    if (!panelBuilt)
        return Reopen::nothing;
    return state.kind == Account::State::Kind::signedIn ? Reopen::openSettings : Reopen::showSignIn;
}
