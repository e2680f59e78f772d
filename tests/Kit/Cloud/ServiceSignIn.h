#pragma once

// Signing a backend in to the local service with the code the service made, for tests that run
// the cloud models against it.

#include "Kit/Cloud/SupabaseBackend.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/Kit/Cloud/Started.h"

#include <optional>

// The session, or none when sending or verifying the code failed.
inline std::optional<CloudSession> signIn(SupabaseBackend& backend, const LoopbackService& service, const QString& email)
{
    const Started<> sent(backend.sendCode(email));
    if (!sent.waitDone() || !sent.value())
        return std::nullopt;
    const Started<CloudSession> verified(backend.verify(email, service.code(email).value_or(QString())));
    if (!verified.waitDone())
        return std::nullopt;
    return verified.value();
}
