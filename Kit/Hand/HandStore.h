#pragma once

// The hand library: every hand the user has captured or imported, one folder each with the painted
// picture, "hand.json" and, for a measured hand, "profile.json". A picture that an older painter drew
// is painted again from its profile on a background thread, once per hand in the life of the store.
// Used on the main thread only.

// First: moc's preprocessor fails on <concepts> once <cstdint> or <chrono> came before it.
#include "Kit/Pet/LibraryFolder.h"
#include "Kit/Pet/LibraryImages.h"

#include "Kit/Hand/Hand.h"
#include "Kit/Hand/HandProfile.h"
#include "Kit/HandChoice.h"
#include "Kit/Uuid.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Clock;
namespace Platform {
class StandardFolders;
}

class HandStore : public QObject {
    Q_OBJECT
public:
    struct Stale {
        Hand hand;
        HandProfile profile;
    };

    // Run on the repaint thread at two points, so that a test can hold the repaint there.
    struct RepaintHooks {
        // A hand's picture is painted and its record still reads; nothing of it is written yet.
        std::function<void(const Uuid&)> painted;
        // Every file is written; the store has not been told yet.
        std::function<void()> finished;
    };

    // "TESSIV_HANDS_DIR" when set and not empty, else <application support>/Tessiv/hands.
    [[nodiscard]] static std::filesystem::path defaultDirectory(const Platform::StandardFolders& folders);

    // The clock dates new hands. Loads the folder and starts repainting stale hands at once.
    HandStore(std::filesystem::path directory, const Clock& clock, RepaintHooks hooks = {}, QObject* parent = nullptr);
    // A running repaint goes on, writes its files and ends without the store.
    ~HandStore() override;

    // Oldest first.
    [[nodiscard]] const std::vector<Hand>& hands() const { return m_hands; }
    [[nodiscard]] const std::filesystem::path& directory() const { return m_files.directory(); }
    [[nodiscard]] std::filesystem::path folder(const Uuid& id) const { return m_files.folder(id); }
    [[nodiscard]] std::filesystem::path imageURL(const Uuid& id) const { return m_files.imagePath(id); }
    [[nodiscard]] std::filesystem::path profileURL(const Uuid& id) const;
    // Whether a repaint runs, until the main thread has taken in its end.
    [[nodiscard]] bool repainting() const { return m_repaint != nullptr; }
    // Every hand whose repaint this store has started; never shrinks.
    [[nodiscard]] const std::set<Uuid>& repainted() const { return m_repainted; }

    // Loads the list again and starts a repaint when stale hands are listed and none runs.
    void reload();
    [[nodiscard]] std::optional<Hand> hand(std::optional<Uuid> id) const;
    // Decoded once per reload; a missing picture is looked for again at the next call.
    [[nodiscard]] std::optional<QImage> image(const Uuid& id);
    // Nothing when "profile.json" is missing, unreadable or not a profile.
    [[nodiscard]] std::optional<HandProfile> profile(const Uuid& id) const;
    // The listed hands an older painter drew (or none noted) that have a profile and that this
    // store has not tried to repaint yet, in the order of the list.
    [[nodiscard]] std::vector<Stale> stale() const;

    // Stores a new hand under the name exactly as given; with a profile, the current painter drew
    // it. Throws LibraryError, HandProfile::EncodeError or the file system's error; a failed add
    // leaves no folder behind and changes nothing.
    Hand add(const QImage& image, const QString& name, const std::optional<HandProfile>& profile);
    // LibraryError::notFound for a hand that is not listed.
    void rename(const Uuid& id, const QString& name);
    // Removes the hand's folder; LibraryError::notFound when there is none.
    void remove(const Uuid& id);
    // A captured choice of a hand that is not listed becomes none.
    [[nodiscard]] HandChoice resolve(const HandChoice& choice) const;
    // "My hand", else "My hand 2", "My hand 3", ...: the first that no hand is called.
    [[nodiscard]] QString nextName() const;

Q_SIGNALS:
    // Every reload counts, also one that finds the same hands.
    void handsChanged();

private:
    struct Repaint;

    static void runRepaint(LibraryFolder<Hand> files, std::vector<Stale> stale, std::shared_ptr<Repaint> repaint,
                           RepaintHooks hooks);
    static void notePainter(const LibraryFolder<Hand>& files, const Uuid& id);

    void repaintStale();
    void notePainted();
    void finishRepainting();

    const Clock& m_clock;
    const RepaintHooks m_hooks;
    LibraryFolder<Hand> m_files;
    std::vector<Hand> m_hands;
    LibraryImages m_images;
    std::set<Uuid> m_repainted;
    std::shared_ptr<Repaint> m_repaint;   // the running repaint's link to this store
};
