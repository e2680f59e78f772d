/*
 * Plays one looped sound at a time and fades it out on request. start() finds, decodes and caches
 * the loop, then hands it to an engine together with m_target, the shared level through which
 * later volume changes reach it. stop() sets that level to zero and leaves the engine running
 * until the timer calls end().
 */
#include "App/Sound/Purr.h"

#include "App/Sound/PurrEngine.h"
#include "App/Sound/PurrLoop.h"
#include "App/Sound/SoundFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

QStringList Purr::standardFolders()
{
    return folders(QCoreApplication::applicationDirPath());
}

QStringList Purr::folders(const QString& programDirectory)
{
    return {programDirectory + QStringLiteral("/Sounds"), QDir::cleanPath(programDirectory + QStringLiteral("/../share/tessiv/Sounds")),
            QStringLiteral(TESSIV_SOURCE_ROOT "/Resources/Sounds")};
}

std::optional<QString> Purr::url(const QString& name, const QStringList& folders)
{
    // The first folder that has the file wins, so sounds beside the program come before the
    // installed ones and those of the source tree.
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".m4a");
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

Purr::Purr(PurrEngines& engines, QStringList folders, QObject* parent)
    : QObject(parent), m_engines(engines), m_folders(std::move(folders)), m_stopWork(new QTimer(this)), m_target(std::make_shared<PurrTarget>())
{
    m_stopWork->setSingleShot(true);
    m_stopWork->setInterval(fadeOut);
    connect(m_stopWork, &QTimer::timeout, this, &Purr::end);
}

Purr::~Purr() = default;

bool Purr::isFading() const
{
    return m_stopWork->isActive();
}

float Purr::target() const
{
    return m_target->load();
}

void Purr::start(double volume, const QString& sound)
{
    // Cancels a pending end, so a start during the fade keeps the same engine and only raises its
    // level again.
    m_stopWork->stop();
    // A different sound replaces the old one at once, without a fade.
    if (m_engine && m_playing != sound)
        end();
    // Stored before an engine is made, so a new one finds its level already set.
    m_target->store(static_cast<float>(volume) * headroom);
    if (m_engine)
        return;
    const std::shared_ptr<PurrLoop> prepared = loop(sound);
    if (!prepared)
        return;   // nothing plays; the next request tries again
    m_engine = m_engines.start(prepared, m_target);
    if (m_engine)
        m_playing = sound;
}

void Purr::stop()
{
    // A repeated stop must not restart the timer, or the end would be put off each time.
    if (!m_engine || m_stopWork->isActive())
        return;
    m_target->store(0);
    m_stopWork->start();
}

void Purr::end()
{
    m_engine.reset();
    m_playing.reset();
}

std::shared_ptr<PurrLoop> Purr::loop(const QString& sound)
{
    // Decoding happens once for each sound; later starts share the same loop.
    if (const auto cached = m_loops.find(sound); cached != m_loops.end())
        return cached->second;
    const std::optional<QString> file = url(sound, m_folders);
    if (!file)
        return nullptr;
    const std::optional<SoundFile> decoded = SoundFile::decode(*file);
    if (!decoded)
        return nullptr;
    std::shared_ptr<PurrLoop> made = PurrLoop::make(decoded->samples, decoded->rate);
    if (made)
        m_loops.emplace(sound, made);   // a failure is not kept, so the next request tries again
    return made;
}
