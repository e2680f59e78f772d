#pragma once

// The petting sound, a purr or the pant, played as an endless seamless loop that fades in when
// petting starts and fades out when it stops. The pet model asks on every tick, to play a sound at
// a volume or to stop; the player turns these repeated requests into one running engine per sound.
// Used on the main thread; only the engines' voices run on the audio thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class PurrEngine;
class PurrEngines;
class PurrLoop;
class PurrTarget;
class QTimer;

class Purr : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds fadeOut{600};
    static constexpr float headroom = 0.7f;   // the full volume's gain

    // Where the sound files are looked for, in order: a "Sounds" folder beside the program, the
    // installation's share/tessiv/Sounds beside its bin folder, then Resources/Sounds of the source
    // tree it was built from (for runs from a build tree).
    [[nodiscard]] static QStringList standardFolders();
    [[nodiscard]] static QStringList folders(const QString& programDirectory);
    // "<folder>/<name>.m4a" in the first folder that has it.
    [[nodiscard]] static std::optional<QString> url(const QString& name, const QStringList& folders);

    explicit Purr(PurrEngines& engines, QStringList folders = standardFolders(), QObject* parent = nullptr);
    ~Purr() override;

    // Plays the sound (a resource name such as "purr-velour") at the volume (0 to 1). Asking
    // again for the sound already playing only sets the volume, which the sound eases to.
    void start(double volume, const QString& sound);
    // Fades out, then stops the engine.
    void stop();

    [[nodiscard]] bool hasEngine() const { return m_engine != nullptr; }
    [[nodiscard]] const std::optional<QString>& playing() const { return m_playing; }
    [[nodiscard]] bool isFading() const;
    [[nodiscard]] float target() const;

private:
    std::shared_ptr<PurrLoop> loop(const QString& sound);
    void end();

    PurrEngines& m_engines;
    QStringList m_folders;
    std::unique_ptr<PurrEngine> m_engine;
    std::optional<QString> m_playing;
    QTimer* m_stopWork;
    std::shared_ptr<PurrTarget> m_target;
    std::map<QString, std::shared_ptr<PurrLoop>> m_loops;   // kept, with their positions, for the player's life
};
