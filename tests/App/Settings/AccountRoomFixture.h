#pragma once

// The Account tab over a pet model, an account on a scripted backend, an update service without
// a feed and the report's sources.

#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Services/SystemValues.h"
#include "App/Services/Updates.h"
#include "App/Settings/AccountRoom.h"
#include "Kit/Cloud/Account.h"
#include "Platform/Bundle/Bundle.h"
#include "tests/App/Pet/PetModelFixture.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>

inline const Uuid accountOwner = *Uuid::parse(std::string_view("0F8FAD5B-D9CB-469F-A165-70867728950E"));

struct AccountRoomFixture : testing::Test {
    PetModelFixture pet;
    PetModel& model = pet.make();
    ScriptedBackend backend;
    Account account{backend, pet.defaults};
    Updates updates{pet.defaults, pet.session};
    SystemValues system{pet.systemRoot};
    Platform::Bundle bundle = Platform::Bundle::withInfo(std::nullopt);
    ReportSources sources{pet.defaults, bundle, system};
    Theme theme;
    RoundedFont font = RoundedFont::choose();
    std::unique_ptr<AccountRoom> room;

    AccountRoomFixture() { theme.setAppearance(Theme::Appearance::light); }

    AccountRoom& make(std::chrono::milliseconds copied = AccountRoom::copiedFor)
    {
        room = std::make_unique<AccountRoom>(AccountRoom::Services{theme, font, account, updates, model, sources, pet.clock, copied});
        room->resize(452, 700);
        return *room;
    }
    // Signed in as "mochi" with a known address.
    void signIn()
    {
        backend.setSavedSession(CloudSession{accountOwner, QStringLiteral("mochi@example.org")});
        backend.answer<ScriptedBackend::Op::profile>(Profile{accountOwner, QStringLiteral("mochi")});
        ASSERT_TRUE(account.restore());
        ASSERT_TRUE(waitUntil([this] { return !account.needsProfile(); }, 2000));
    }
    // Waits for the tasks the buttons start on the next turn of the main loop.
    static void settle() { PetModelFixture::settle(); }
};
