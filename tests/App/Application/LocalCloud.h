#pragma once

// The local service standing in for the hosted one as the run command starts it, for tests of the
// whole application: it keeps what it is sent and gives each new account its built-in pet, and
// the program finds it through the environment. A session an earlier run left in the keyring is
// removed first, so the program starts signed out.

#include "Kit/Cloud/CloudConfig.h"
#include "Kit/Cloud/SupabaseBackend.h"
#include "Platform/Keychain/Keychain.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/WaitUntil.h"

#include <chrono>
#include <cstdlib>

namespace LocalCloud {

inline void use(LoopbackService& service)
{
    service.setStateful(true);
    service.setDefaultPets(true);
    setenv(CloudConfig::urlVariable, service.url().toString().toUtf8().constData(), 1);
    setenv(CloudConfig::keyVariable, service.key().toUtf8().constData(), 1);
    Platform::Keychain keychain(QString::fromLatin1(SupabaseBackend::keychainService));
    bool removed = false;
    keychain.remove(QStringLiteral("sb-%1-auth-token").arg(service.url().host().section(u'.', 0, 0)), std::chrono::seconds(5),
                    [&](bool) { removed = true; });
    waitUntil([&] { return removed; }, 6000);
}

}   // namespace LocalCloud
