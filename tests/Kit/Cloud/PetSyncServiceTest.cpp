/*
 * Takes a pet from one machine to another through the loopback service, with the real backend,
 * store and sync on both sides. The first machine adds a pet and waits until it is sent; the
 * second signs in to the same account with an empty library and has to end up with the same name,
 * species and picture.
 */
#include "Kit/Cloud/PetSync.h"

#include "Kit/Clock.h"
#include "Kit/Pet/PetStore.h"
#include "Platform/Defaults/Defaults.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/Kit/Cloud/ServiceUser.h"
#include "tests/Kit/Cloud/Started.h"
#include "tests/WaitUntil.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int patience = 10000;   // ms; only a failing case waits this long

// One machine of the user's: its own library, settings and kept session, against the same service.
struct Machine : ServiceUser {
    explicit Machine(const LoopbackService& service) : ServiceUser(service) {}
    // The order of the members matters: settings and library take their paths from the directory,
    // and the sync is built from everything above it and is destroyed first.
    QTemporaryDir dir;
    ManualClock clock{Date{5000}};
    Platform::Defaults defaults{QStringLiteral("test"), dir.path()};
    PetStore store{fs::path(dir.path().toStdString()) / "pets", clock};
    PetSync sync{backend, store, defaults, clock};

    // Signs in with the code the service made and starts syncing that account.
    void start(const LoopbackService& service, const QString& email)
    {
        const std::optional<CloudSession> session = signIn(service, email);
        ASSERT_TRUE(session);
        // The library gets its owner before the sync starts for the same account.
        store.setOwner(session->userID);
        const Started<> started(sync.start(session->userID));
        ASSERT_TRUE(started.waitDone());
    }
};

TEST(PetSyncServiceTest, APetAddedOnOneMachineAppearsWithItsPictureOnAnother)
{
    LoopbackService service;
    ASSERT_TRUE(service.isListening());
    // No replies are scripted here, so the second machine can learn of the pet only from what the
    // service kept of the first one's requests.
    service.setStateful(true);
    const QString email = QStringLiteral("mia@example.com");

    Machine first(service);
    first.start(service, email);
    QImage photo(12, 9, QImage::Format_ARGB32);
    photo.fill(qRgba(200, 120, 40, 255));
    const Uuid id = first.store.add(photo, QStringLiteral("Biscuit"), true, Species::dog).id;
    first.sync.added(id);
    // Waits for both, the queue being empty and the pet being in the synced list, before the
    // second machine asks.
    ASSERT_TRUE(waitUntil([&] { return first.sync.pending().empty() && !first.sync.pets().empty(); }, patience));

    Machine second(service);
    second.start(service, email);
    ASSERT_TRUE(waitUntil([&] { return second.store.pet(id).has_value(); }, patience));
    const std::optional<Pet> restored = second.store.pet(id);
    EXPECT_EQ(restored->name, QStringLiteral("Biscuit"));
    EXPECT_EQ(restored->species, Species::dog);
    const std::optional<QImage> picture = second.store.image(id);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(12, 9));
    // The fill is opaque and PNG is lossless, so the colour must come back exactly.
    EXPECT_EQ(picture->pixelColor(6, 4).rgb(), QColor(200, 120, 40).rgb());
}

}   // namespace
