#include "Kit/Hand/HandStore.h"

#include "Kit/Clock.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/MainThread.h"
#include "Kit/Pet/LibraryError.h"
#include "Platform/Failures/Failures.h"
#include "Platform/StandardFolders/StandardFolders.h"

#include <QPointer>
#include <QThread>

#include <mutex>
#include <thread>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* profileName = "profile.json";
// The height of every stored hand picture, as a fresh capture stores it.
constexpr int paintedHeight = 512;
// Repainting is housekeeping: it yields the processor to everything the user is waiting for.
constexpr int repaintNice = 10;

}   // namespace

// What a repaint thread shares with its store. The store clears `store` in its destructor under
// the mutex, so the thread never posts to a store that is being destroyed; record updates it has
// handed over wait in `painted` until the main thread writes them, or the destructor does.
struct HandStore::Repaint {
    std::mutex mutex;
    QPointer<HandStore> store;
    std::vector<Uuid> painted;

    // Leaves the record of a hand whose picture is written to the main thread; false when the
    // store is gone and the thread must write it itself.
    bool handOver(const Uuid& id)
    {
        const std::lock_guard lock(mutex);
        if (!store)
            return false;
        painted.push_back(id);
        MainThread::post(store.data(), [s = store] {
            if (s)
                s->notePainted();
        });
        return true;
    }

    void finish()
    {
        const std::lock_guard lock(mutex);
        if (store)
            MainThread::post(store.data(), [s = store] {
                if (s)
                    s->finishRepainting();
            });
    }

    std::vector<Uuid> takePainted()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(painted, {});
    }
};

fs::path HandStore::defaultDirectory(const Platform::StandardFolders& folders)
{
    return LibraryFiles::defaultDirectory("hands", "TESSIV_HANDS_DIR", folders);
}

HandStore::HandStore(fs::path directory, const Clock& clock, RepaintHooks hooks, QObject* parent)
    : QObject(parent), m_clock(clock), m_hooks(std::move(hooks)), m_files(std::move(directory), "hand.json")
{
    reload();
}

HandStore::~HandStore()
{
    if (!m_repaint)
        return;
    std::vector<Uuid> painted;
    {
        const std::lock_guard lock(m_repaint->mutex);
        m_repaint->store.clear();
        painted = std::exchange(m_repaint->painted, {});
    }
    for (const Uuid& id : painted)
        notePainter(m_files, id);
}

fs::path HandStore::profileURL(const Uuid& id) const
{
    return m_files.folder(id) / profileName;
}

void HandStore::reload()
{
    Q_ASSERT(thread() == QThread::currentThread());
    m_images.clear();
    m_hands = m_files.load();
    Q_EMIT handsChanged();
    repaintStale();
}

std::optional<Hand> HandStore::hand(std::optional<Uuid> id) const
{
    return findItem(m_hands, id);
}

std::optional<QImage> HandStore::image(const Uuid& id)
{
    return m_images.image(m_files, id);
}

std::optional<HandProfile> HandStore::profile(const Uuid& id) const
{
    return HandProfile::read(profileURL(id));
}

std::vector<HandStore::Stale> HandStore::stale() const
{
    std::vector<Stale> found;
    for (const Hand& h : m_hands) {
        if ((h.painter && *h.painter >= HandPainter::version) || m_repainted.contains(h.id))
            continue;
        if (std::optional<HandProfile> p = profile(h.id))
            found.push_back({h, std::move(*p)});
    }
    return found;
}

Hand HandStore::add(const QImage& image, const QString& name, const std::optional<HandProfile>& profile)
{
    const Hand hand{Uuid::random(), name, m_clock.now(),
                    profile ? std::optional<std::int64_t>(HandPainter::version) : std::nullopt};
    LibraryFiles::ExtraFile writeProfile;
    if (profile)
        writeProfile = [&](const fs::path& folder) { profile->write(folder / profileName); };
    m_files.add(hand, image, writeProfile);
    reload();
    return hand;
}

void HandStore::rename(const Uuid& id, const QString& name)
{
    const std::optional<Hand> found = hand(id);
    if (!found)
        throw LibraryError(LibraryError::notFound);
    m_files.rename(*found, name);
    reload();
}

void HandStore::remove(const Uuid& id)
{
    m_files.remove(id);
    reload();
}

HandChoice HandStore::resolve(const HandChoice& choice) const
{
    if (choice.kind() == HandChoice::Kind::captured && !hand(choice.id()))
        return HandChoice::none();
    return choice;
}

QString HandStore::nextName() const
{
    const QString firstName = QStringLiteral("My hand");
    std::set<QString> taken;
    for (const Hand& h : m_hands)
        taken.insert(h.name);
    if (!taken.contains(firstName))
        return firstName;
    for (int n = 2;; ++n) {
        QString name = firstName + u' ' + QString::number(n);
        if (!taken.contains(name))
            return name;
    }
}

void HandStore::repaintStale()
{
    if (m_repaint)
        return;
    std::vector<Stale> list = stale();
    if (list.empty())
        return;
    // Each hand is tried once in the life of the store, whether its repaint works or not.
    for (const Stale& s : list)
        m_repainted.insert(s.hand.id);
    auto repaint = std::make_shared<Repaint>();
    repaint->store = this;
    try {
        std::thread(runRepaint, m_files, std::move(list), repaint, m_hooks).detach();
    } catch (const std::system_error&) {
        return;   // no thread to be had: the next store over the folder tries again
    }
    m_repaint = std::move(repaint);
}

void HandStore::runRepaint(LibraryFolder<Hand> files, std::vector<Stale> stale, std::shared_ptr<Repaint> repaint,
                           RepaintHooks hooks)
{
    // On Linux a thread's nice value is its own; failing to lower it only costs speed.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), repaintNice);
    for (const Stale& s : stale) {
        try {
            const QImage picture = HandPainter::render(s.profile, paintedHeight, HandPainter::tileCurl);
            // A hand deleted meanwhile is not brought back.
            if (!files.read(s.hand.id))
                continue;
            if (hooks.painted)
                hooks.painted(s.hand.id);
            files.writeImage(s.hand.id, picture);
        } catch (...) {
            continue;   // the hand keeps its old picture and version
        }
        // The record is read, changed and written on the main thread while the store exists, so
        // that a rename made there meanwhile is kept.
        if (!repaint->handOver(s.hand.id))
            notePainter(files, s.hand.id);
    }
    if (hooks.finished)
        hooks.finished();
    repaint->finish();
}

void HandStore::notePainter(const LibraryFolder<Hand>& files, const Uuid& id)
{
    // A failure leaves the picture new but the version old: the next store over the folder paints
    // it again.
    try {
        std::optional<Hand> record = files.read(id);
        if (!record)
            return;
        record->painter = HandPainter::version;
        files.write(*record);
    } catch (...) {
        Platform::Failures::noteHandled("noting a hand's painter");
    }
}

void HandStore::notePainted()
{
    if (!m_repaint)
        return;
    const std::vector<Uuid> painted = m_repaint->takePainted();
    for (const Uuid& id : painted)
        notePainter(m_files, id);
    // The list shows the new version and picture at once, so that a rename, which writes the
    // listed record, does not put the old version back.
    if (!painted.empty())
        reload();
}

void HandStore::finishRepainting()
{
    notePainted();
    m_repaint.reset();
    reload();
}
