#pragma once

// What the tests of the whole application share: a script of steps on the event loop, a second
// launch of the program, the cat's fur in a picture, and private folders for the program.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <vector>

namespace Desk {

// Pixels of the cat's orange fur in a picture.
inline int fur(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            count += c.alpha() > 200 && c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 100;
        }
    return count;
}

// Steps run one after another on the event loop, each polled until it says it is done.
class Script : public QObject {
public:
    using Step = std::function<bool()>;
    explicit Script(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            while (m_next < m_steps.size() && m_steps[m_next]())
                ++m_next;
        });
        m_poll.start(20);
    }
    [[nodiscard]] std::size_t done() const { return m_next; }

private:
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QTimer m_poll;
};

// A second launch of the program: started, then awaited; its exit code, or -2 for a crash.
inline std::vector<Script::Step> secondLaunch(const QString& program, QProcess& second, int& exitCode)
{
    return {
        [&second, program] {
            second.start(program, {});
            return true;
        },
        [&second, &exitCode] {
            if (second.state() != QProcess::NotRunning)
                return false;
            exitCode = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
            return true;
        },
    };
}

inline void setFolder(const char* variable, const QTemporaryDir& root, const char* name)
{
    const QString path = root.filePath(QString::fromLatin1(name));
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv(variable, QFile::encodeName(path).constData(), 1);
}

// The XDG folders the program writes, each in root.
inline void setFolders(const QTemporaryDir& root)
{
    for (const auto& [variable, name] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                         std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_RUNTIME_DIR", "runtime"}})
        setFolder(variable, root, name);
}

}   // namespace Desk
