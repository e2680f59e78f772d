#pragma once

// A user of the local service on a machine of their own: a kept session and the hosted backend
// over it, signed in with the code the service made. Tests of the cloud models against the
// service build their machines on it.

#include "Kit/Cloud/SupabaseBackend.h"
#include "Platform/HostedClient/SessionStore.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/Kit/Cloud/Started.h"

#include <optional>

struct ServiceUser {
    explicit ServiceUser(const LoopbackService& service)
        : backend(CloudConfig{service.url(), service.key()}, sessions)
    {
    }

    // The session, or none when sending or verifying the code failed.
    std::optional<CloudSession> signIn(const LoopbackService& service, const QString& email)
    {
        const Started<> sent(backend.sendCode(email));
        if (!sent.waitDone() || !sent.value())
            return std::nullopt;
        const Started<CloudSession> verified(backend.verify(email, service.code(email).value_or(QString())));
        if (!verified.waitDone())
            return std::nullopt;
        return verified.value();
    }

    Platform::MemorySessionStore sessions;
    SupabaseBackend backend;
};
