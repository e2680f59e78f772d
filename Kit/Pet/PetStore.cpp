/*
 * Keeps two lists in step with the pet folders on disk: everything stored, and the part the
 * present account may see. Adding, renaming, removing, claiming and restoring write to disk first;
 * reload() then rebuilds both lists from what was stored and signals the change. A new account or
 * cloud list writes nothing to disk but goes through the same reload.
 */
#include "Kit/Pet/PetStore.h"

#include "Kit/Clock.h"
#include "Kit/Pet/LibraryError.h"
#include "Platform/StandardFolders/StandardFolders.h"

#include <QThread>

#include <algorithm>

std::filesystem::path PetStore::defaultDirectory(const Platform::StandardFolders& folders)
{
    return LibraryFiles::defaultDirectory("pets", "TESSIV_PETS_DIR", folders);
}

QString PetStore::defaultName(Species species)
{
    switch (species) {
    case Species::cat:
        return QStringLiteral("Cat");
    case Species::dog:
        return QStringLiteral("Dog");
    case Species::unknown:
        break;
    }
    return QStringLiteral("Pet");
}

PetStore::PetStore(std::filesystem::path directory, const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_files(std::move(directory), "pet.json")
{
    // Nothing can be connected to the signal yet, so the first list has to be read from pets().
    reload();
}

void PetStore::setOwner(std::optional<Uuid> owner)
{
    if (m_owner == owner)
        return;
    m_owner = owner;
    reload();
}

void PetStore::setSynced(std::optional<std::set<Uuid>> synced)
{
    if (m_synced == synced)
        return;
    m_synced = std::move(synced);
    reload();
}

bool PetStore::isVisible(const Pet& pet) const
{
    // A pet stored while nobody was signed in belongs to every account until one deletes it; the
    // cloud list of one account cannot hide it, as it never goes to the cloud on its own.
    if (pet.owners.empty())
        return true;
    // An unset list filters nothing, while an empty one hides every pet that has owners.
    if (m_synced && !m_synced->contains(pet.id))
        return false;
    return !m_owner || pet.owners.contains(*m_owner);
}

void PetStore::reload()
{
    Q_ASSERT(thread() == QThread::currentThread());
    m_images.clear();
    m_allPets = m_files.load();
    m_pets.clear();
    std::copy_if(m_allPets.begin(), m_allPets.end(), std::back_inserter(m_pets), [this](const Pet& p) { return isVisible(p); });
    Q_EMIT petsChanged();
}

std::optional<Pet> PetStore::pet(std::optional<Uuid> id) const
{
    return findItem(m_pets, id);
}

std::optional<QImage> PetStore::image(const Uuid& id)
{
    return m_images.image(m_files, id);
}

Pet PetStore::add(const QImage& image, const QString& name, bool isCutout, Species species)
{
    std::set<Uuid> owners;
    if (m_owner)
        owners.insert(*m_owner);
    Pet pet{Uuid::random(), name, m_clock.now(), isCutout, species, std::move(owners)};
    // Written before m_synced changes, so a throw leaves that set and both lists as they were.
    m_files.add(pet, image);
    // Shown at once, before the sync has sent it.
    if (m_synced)
        m_synced->insert(pet.id);
    reload();
    return pet;
}

void PetStore::rename(const Uuid& id, const QString& name)
{
    const std::optional<Pet> found = pet(id);
    if (!found)
        throw LibraryError(LibraryError::notFound);
    m_files.rename(*found, name);
    reload();
}

void PetStore::removeFolder(const Uuid& id)
{
    m_files.remove(id);
    reload();
}

// With nobody signed in the whole pet goes, whoever owns it. Otherwise the account is taken out of
// the owners: with {A, B} and A signed in, the pet is written back with {B} and leaves A's list at
// the reload.
void PetStore::remove(const Uuid& id)
{
    if (!m_owner) {
        removeFolder(id);
        return;
    }
    const auto others = [&](const Pet& p) {
        std::set<Uuid> rest = p.owners;
        rest.erase(*m_owner);
        return rest;
    };
    const std::optional<Pet> visible = pet(id);
    if (!visible) {
        // A hidden pet can still be this account's alone, for instance when m_synced lacks it;
        // that one is deleted.
        const auto onDisk = std::find_if(m_allPets.begin(), m_allPets.end(), [&](const Pet& p) { return p.id == id; });
        if (onDisk != m_allPets.end() && !others(*onDisk).empty())
            throw LibraryError(LibraryError::notFound);
        removeFolder(id);
        return;
    }
    std::set<Uuid> rest = others(*visible);
    // A pet without owners ends here too, so it goes for every account.
    if (rest.empty()) {
        removeFolder(id);
        return;
    }
    Pet shared = *visible;
    shared.owners = std::move(rest);
    m_files.write(shared);
    reload();
}

void PetStore::claimSet(const std::set<Uuid>& ids, const Uuid& owner)
{
    bool wrote = false;
    for (const Pet& p : m_allPets) {
        // Skipping pets already claimed keeps a repeated call from writing or signalling.
        if (!ids.contains(p.id) || p.owners.contains(owner))
            continue;
        Pet claimed = p;
        claimed.owners.insert(owner);
        m_files.write(claimed);
        wrote = true;
    }
    // Must wait for the end of the loop, as reload() replaces the list being walked.
    if (wrote)
        reload();
}

void PetStore::restore(const std::vector<Restored>& pets)
{
    for (const Restored& r : pets)
        m_files.add(r.pet, r.image);
    reload();
}
