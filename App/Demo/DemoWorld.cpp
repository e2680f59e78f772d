/*
 * Builds a disposable copy of the application's models around a randomly named temporary folder
 * and takes it down again. The constructor works in dependency order: a settings suite, a pet
 * library filled from the given pictures, the model that takes over that library, then a server
 * pet list written from it before pet sync starts. The account and friends run on the signed-in
 * backend, while pet sync and XP reporting get the unconfigured one. The destructor lets go of the
 * models before the suite and deletes the folder last.
 */
#include "App/Demo/DemoWorld.h"

#include "App/Pet/PetModel.h"
#include "App/Services/Updates.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/Friends.h"
#include "Kit/Cloud/PetSync.h"
#include "Kit/Cloud/ServerPet.h"
#include "Kit/Cloud/XPReporter.h"
#include "Kit/Hand/HandStore.h"
#include "Kit/Pet/DefaultPet.h"
#include "Kit/Pet/PetCutout.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/Preferences.h"
#include "Kit/TaskHandle.h"
#include "Platform/Defaults/Defaults.h"

#include <QDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <system_error>

namespace DemoRenderer {

namespace {

// Only the path is composed here; nothing is created on disk. The random part keeps two demo runs
// from sharing a folder, which matters because the destructor deletes the whole of it.
std::filesystem::path temporaryFolder()
{
    return std::filesystem::path(QDir::tempPath().toStdString()) /
           ("tessiv-demo-pets-" + Uuid::random().upperString());
}

void addTo(PetStore& store, const QImage& image, const QString& name, bool isCutout, Species species)
{
    try {
        (void)store.add(image, name, isCutout, species);
    } catch (const std::exception&) {
        // Drawn without it.
    }
}

}   // namespace

// The answer is put off to a later turn of the event loop, so the caller has returned from
// present() before its callback runs. The callback is moved into the closure because the parameter
// is gone by then.
void DemoWorld::NoCapture::present(Done done)
{
    QTimer::singleShot(0, [done = std::move(done)] { done(std::nullopt); });
}

// Members are initialised in the order the header declares them, whatever the order here, so
// m_folder is ready for the suite's path and m_font for the sprites. The suite has to be made in
// this list and not in the body, because the initialiser of m_report already dereferences
// m_defaults.
DemoWorld::DemoWorld(const std::optional<PetSprite>& dog, const std::optional<OwnPet>& mine, const Platform::Vision& vision)
    : m_folder(temporaryFolder()),
      // Beside the libraries, so that nothing of the demo's lands in the user's settings.
      m_defaults(std::make_unique<Platform::Defaults>(QStringLiteral("tessiv-demo-") + Uuid::random().upper(),
                                                      QString::fromStdString((m_folder / "defaults").string()))),
      m_font(RoundedFont::choose()),
      m_pictures(vision),
      m_sprites(m_font)
{
    Preferences::registerDefaults(*m_defaults);
    auto store = std::make_unique<PetStore>(m_folder / "pets", m_clock);
    if (mine) {
        Species species = mine->pet.species;
        // Only a pet of unknown species has its picture examined; when no animal is found the
        // species stays unknown and the pet is still added.
        if (species == Species::unknown)
            if (const std::optional<PetCutout::Animal> found = PetCutout::detectAnimal(mine->picture, vision))
                species = found->species;
        addTo(*store, mine->picture, mine->pet.name, mine->pet.isCutout, species);
    }
    if (dog)
        addTo(*store, dog->image, dog->name, dog->isCutout, dog->species);
    // The model takes over the filled library, so from here on it is reached through
    // m_model->store().
    m_model = std::make_unique<PetModel>(
        PetModel::Services{*m_defaults, m_clock, m_folders, m_session, m_engines, m_pointer, m_dialogs, m_pictures, m_capture, m_loginItem},
        std::move(store), std::make_unique<HandStore>(m_folder / "hands", m_clock));
    // This has to follow the model, whose library it walks, and precede the start of pet sync, so
    // that the list is already in the suite by then.
    seedServerPets();

    m_sync = std::make_unique<PetSync>(m_unconfigured, m_model->store(), *m_defaults, m_clock);
    TaskHandle::start(m_sync.get(), [sync = m_sync.get(), owner = m_owner] { return sync->start(owner); });

    m_signedIn = std::make_unique<SignedInBackend>(m_clock);
    // The session carries the same id that keys the seeded server pets, and it is set before the
    // account restores. The backend also takes the user id of the owner's leaderboard rows from
    // it.
    m_signedIn->setSavedSession(CloudSession{m_owner, QString::fromLatin1(sampleEmail)});
    m_updates = std::make_unique<Updates>(*m_defaults, m_session);
    m_account = std::make_unique<Account>(*m_signedIn, *m_defaults);
    (void)m_account->restore();
    m_friends = std::make_unique<Friends>(*m_signedIn, std::nullopt, m_clock);
    m_friends->start(std::nullopt);
    // The id is drawn once, when the closure is made, so each call names the same pet.
    m_xp = std::make_unique<XPReporter>(m_unconfigured, [pet = Uuid::random()] { return std::vector<Uuid>{pet}; });
}

DemoWorld::~DemoWorld()
{
    // The objects built on the suite, the library and the backends go before what they were given:
    // pet sync before the model that owns its library, and the suite after them all. The suite's
    // files lie inside m_folder, so it is closed before the folder is removed. The error code
    // keeps a failed removal from throwing out of the destructor.
    m_xp.reset();
    m_friends.reset();
    m_account.reset();
    m_sync.reset();
    m_updates.reset();
    m_model.reset();
    m_defaults.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

// The account's server pets as pet sync keeps them: the built-in pet first, then the library's.
void DemoWorld::seedServerPets()
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    list.push_back(ServerPet{Uuid::random(), ServerPet::Kind::defaultPet, QString::fromUtf8(DefaultPet::name), Species::cat,
                             true, std::nullopt, builtInXP}
                       .toJson());
    // The library's pets get rising totals in library order: 150, 1050, 1950 and so on.
    std::int64_t xp = firstPhotoXP;
    for (const Pet& pet : m_model->store().pets()) {
        list.push_back(ServerPet{pet.id, ServerPet::Kind::photo, pet.name, pet.species, pet.isCutout, std::nullopt, xp}.toJson());
        xp += photoXPStep;
    }
    m_defaults->setData(QString::fromLatin1(PetSync::petsKeyPrefix) + m_owner.upper(), QByteArray::fromStdString(list.dump()));
}

PetView::Services DemoWorld::petServices()
{
    return {*m_model, *m_defaults, m_clock, m_sprites, m_hands, m_bodies};
}

SettingsRooms DemoWorld::rooms()
{
    return {m_theme, m_font, *m_model, *m_sync, *m_account, *m_friends, *m_updates, *m_defaults, m_defaultPet, m_friendPet,
            m_report, m_clock, m_signedIn->firstFriend()};
}

}   // namespace DemoRenderer
