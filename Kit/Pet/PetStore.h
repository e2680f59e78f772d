#pragma once

// The pet library: the photo pets on disk and the ones the signed-in account may see. A pet
// belongs to the accounts in its owners, and one stored while nobody was signed in belongs to
// everybody; once the account's cloud list is known (`synced`), only pets in it are shown of
// those that have owners.
// Used on the main thread only.

#include "Kit/Pet/LibraryFolder.h"
#include "Kit/Pet/LibraryImages.h"
#include "Kit/Pet/Pet.h"
#include "Kit/Uuid.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class Clock;
namespace Platform {
class StandardFolders;
}

class PetStore : public QObject {
    Q_OBJECT
public:
    struct Restored {
        Pet pet;
        QImage image;
    };

    // "TESSIV_PETS_DIR" when set and not empty, else <application support>/Tessiv/pets.
    [[nodiscard]] static std::filesystem::path defaultDirectory(const Platform::StandardFolders& folders);
    // "Cat", "Dog" or "Pet".
    [[nodiscard]] static QString defaultName(Species species);

    // The clock dates new pets.
    PetStore(std::filesystem::path directory, const Clock& clock, QObject* parent = nullptr);

    // The visible pets, oldest first.
    [[nodiscard]] const std::vector<Pet>& pets() const { return m_pets; }
    // Every pet on disk, visible or not, oldest first.
    [[nodiscard]] const std::vector<Pet>& allPets() const { return m_allPets; }
    [[nodiscard]] const std::filesystem::path& directory() const { return m_files.directory(); }
    [[nodiscard]] std::optional<Uuid> owner() const { return m_owner; }
    // The signed-in account; a different value reloads.
    void setOwner(std::optional<Uuid> owner);
    [[nodiscard]] const std::optional<std::set<Uuid>>& synced() const { return m_synced; }
    // The ids the account's cloud list knows; nothing until it is known. A different value reloads.
    void setSynced(std::optional<std::set<Uuid>> synced);

    void reload();
    // The visible pet with that id.
    [[nodiscard]] std::optional<Pet> pet(std::optional<Uuid> id) const;
    [[nodiscard]] std::filesystem::path folder(const Uuid& id) const { return m_files.folder(id); }
    [[nodiscard]] std::filesystem::path imageURL(const Uuid& id) const { return m_files.imagePath(id); }
    // Decoded once per reload; a missing picture is looked for again at the next call.
    [[nodiscard]] std::optional<QImage> image(const Uuid& id);

    // Stores a new pet owned by the signed-in account (by nobody when none is); the name is kept
    // exactly as given. Throws LibraryError or the file system's error, changing nothing.
    Pet add(const QImage& image, const QString& name, bool isCutout, Species species);
    // Renames a visible pet; LibraryError::notFound for any other.
    void rename(const Uuid& id, const QString& name);
    // Removes the pet, or only the signed-in account's share of a pet another account owns too.
    // A pet hidden from the signed-in account that another account owns is not touched:
    // LibraryError::notFound.
    void remove(const Uuid& id);
    // Adds the owner to each listed pet on disk that lacks it.
    template <class Ids>
    void claim(const Ids& ids, const Uuid& owner)
    {
        claimSet(std::set<Uuid>(std::begin(ids), std::end(ids)), owner);
    }
    // Writes pets back as given, ids, dates and owners included; the first failure is thrown and
    // the pets before it stay stored.
    void restore(const std::vector<Restored>& pets);

Q_SIGNALS:
    // Every reload counts, also one that finds the same pets.
    void petsChanged();

private:
    [[nodiscard]] bool isVisible(const Pet& pet) const;
    void claimSet(const std::set<Uuid>& ids, const Uuid& owner);
    void removeFolder(const Uuid& id);

    const Clock& m_clock;
    LibraryFolder<Pet> m_files;
    std::vector<Pet> m_pets;
    std::vector<Pet> m_allPets;
    std::optional<Uuid> m_owner;
    std::optional<std::set<Uuid>> m_synced;
    LibraryImages m_images;
};
