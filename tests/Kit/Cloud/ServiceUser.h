#pragma once

// A user of the local service on a machine of their own: a kept session and the hosted backend
// over it, signed in with the code the service made. Tests of the cloud models against the
// service build their machines on it.

#include "Kit/Cloud/PetSync.h"
#include "Kit/Cloud/SupabaseBackend.h"
#include "Platform/HostedClient/SessionStore.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/Kit/Cloud/Started.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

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

    // A photo pet of this user's with its picture uploaded, the one on screen; its storage path,
    // or none when one of the calls failed.
    std::optional<QString> addShownPet(const Uuid& owner, const Uuid& pet, const QString& name, Species species, const QImage& picture)
    {
        const QString path = PetSync::picturePath(owner, pet);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(picture);
        // One call at a time: a task runs from the moment it is made.
        const auto done = [](QCoro::Task<> task) {
            const Started<> started(std::move(task));
            return started.waitDone(10000) && started.value().has_value();
        };
        if (!done(backend.insertPet(PetRow{pet, owner, name, species, true, path})) || !done(backend.uploadPicture(png, path))
            || !done(backend.setActivePet(pet)))
            return std::nullopt;
        return path;
    }

    Platform::MemorySessionStore sessions;
    SupabaseBackend backend;
};
