/*
 * Decides at launch whether the program sits outside the applications folders, asks the user, and
 * carries out the move. offerIfNeeded() goes through the conditions from build to place before it
 * shows a dialog, then calls move(), which reports failure by throwing. The steps of move() depend
 * on their order: end a copy running from the target, write the new file, launch the waiting
 * script, trash the old file, quit. Everything that touches the system goes through the members of
 * Services, whose defaults are the static functions at the end.
 */
#include "App/Services/MoveToApplications.h"

#include "App/Windows/Dialogs.h"
#include "Kit/Clock.h"
#include "Platform/Bundle/Bundle.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/Files/Files.h"
#include "Platform/Processes/Processes.h"
#include "Platform/StandardFolders/StandardFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// For a system error, filesystem errors included, only the code's message is taken, such as
// "Permission denied"; what() could add paths and internal wording to the dialog.
QString describe(const std::exception& error)
{
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return QString::fromStdString(system->code().message());
    return QString::fromUtf8(error.what());
}

}   // namespace

MoveToApplications::MoveToApplications(Services services) : m_services(std::move(services))
{
}

std::vector<fs::path> MoveToApplications::applicationFolders(const Platform::StandardFolders& environment)
{
    if (auto folder = environment.pathVariable(applicationsVariable))
        return {std::move(*folder)};
    // HOME from the given environment goes before Qt's idea of the home folder, which only fills
    // in when the variable gives nothing.
    return AppMove::applicationFolders(environment.pathVariable("HOME").value_or(Platform::Files::toPath(QDir::homePath())));
}

fs::path MoveToApplications::programFile(const Platform::StandardFolders& environment, const fs::path& executable)
{
    // An AppImage runs from a mount of its own; the image itself is what moves.
    if (auto image = environment.pathVariable("APPIMAGE"); image && image->is_absolute())
        return std::move(*image);
    return executable;
}

bool MoveToApplications::offerIfNeeded()
{
    Services& s = m_services;
    if (!s.bundle.text(QLatin1String(Platform::Bundle::updateFeedKey)) || s.defaults.boolean(dontAskKey))
        return false;
    const std::vector<fs::path> folders = applicationFolders(s.environment);
    const fs::path program = programFile(s.environment, s.executable);
    // ownExecutable() gives an empty path when the link cannot be read; there is then nothing to
    // move.
    if (program.empty())
        return false;
    const AppMove::Place place = AppMove::place(program, folders, s.readOnlyVolume);
    if (place.kind == AppMove::Place::Kind::applications)
        return false;

    const QString informative = place.kind == AppMove::Place::Kind::diskImage
        ? QStringLiteral("It's open from the disk image, so it can't keep itself up to date, and it goes away when the disk image is ejected. Your pets stay as they are.")
        : QStringLiteral("It can only keep itself up to date from the Applications folder. Your pets stay as they are.");
    const Dialogs::Answer answer = s.dialogs.ask(QStringLiteral("Move Tessiv to your Applications folder?"), informative,
                                                 {QStringLiteral("Move to Applications"), QStringLiteral("Don't Move")},
                                                 QStringLiteral("Don't ask again"));
    // Stored whichever button was pressed, so the box also counts when it is ticked together with
    // "Move to Applications".
    if (answer.suppressed)
        s.defaults.setBoolean(dontAskKey, true);
    // Button 0 is the first of the two labels above, the one that agrees to the move.
    if (answer.button != 0)
        return false;
    try {
        move(program, place, folders);
        return true;
    } catch (const std::exception& error) {
        (void)s.dialogs.alert(QStringLiteral("Tessiv couldn't move itself"),
                              describe(error) + QStringLiteral("\n\nYou can drag it into Applications in your file manager."),
                              {QStringLiteral("OK")});
        return false;
    }
}

void MoveToApplications::move(const fs::path& program, const AppMove::Place& place, const std::vector<fs::path>& folders)
{
    Services& s = m_services;
    const std::optional<fs::path> destination = AppMove::destinationFolder(folders);
    if (!destination)
        throw fs::filesystem_error("no writable applications folder", std::make_error_code(std::errc::permission_denied));
    // Has to come before the copy, so that no instance is still running from the file about to be
    // written. For the program /tmp/T.AppImage and the destination /opt/apps, the target is
    // /opt/apps/T.AppImage.
    quitCopy(*destination / program.filename());
    const fs::path copy = AppMove::copy(program, *destination, s.trash);
    // Stays empty unless the program came from a disk image; the script unmounts only when this
    // argument is not empty.
    const QString volume = place.kind == AppMove::Place::Kind::diskImage ? Platform::Files::toQString(place.volume) : QString();
    // The word "sh" after the script becomes its $0, so the process id, the copy and the volume
    // arrive as $1, $2 and $3. Passed as arguments, paths with spaces or quotes need no escaping.
    if (!s.launch(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(relaunchScript), QStringLiteral("sh"),
                                              QString::number(s.pid), Platform::Files::toQString(copy), volume}))
        throw std::runtime_error("The new copy could not be started.");
    // Only once the new copy is sure to start does the old one go; a failure here leaves both.
    if (place.kind == AppMove::Place::Kind::elsewhere) {
        // A failure to trash is swallowed: the new copy has been launched by now, so the old file
        // merely stays where it is.
        try {
            s.trash(program);
        } catch (const std::exception&) {
        }
    }
    // The script polls this process's id and starts the new copy only after the process has ended.
    s.quit();
}

void MoveToApplications::quitCopy(const fs::path& target)
{
    Services& s = m_services;
    // Compared as text once "." and ".." are folded, so /a/x/../b matches /a/b; symbolic links are
    // not resolved.
    const fs::path wanted = target.lexically_normal();
    // The same program file and the same user, never a name: another user's copy, or a program
    // that merely shares the name, is left alone.
    for (const Platform::Processes::Process& process : s.processes.list()) {
        if (process.pid == s.pid || process.uid != s.uid || process.program.lexically_normal() != wanted)
            continue;
        s.processes.terminate(process.pid);
        // The deadline is set afresh for each matching process: 5000 ms become 5.0 seconds on the
        // monotonic clock, waited out in slices of about 100 ms. Two copies that ignore the
        // request can thus take about ten seconds.
        const double deadline = s.clock.monotonic() + std::chrono::duration<double>(quitTimeout).count();
        while (s.processes.isRunning(process.pid) && s.clock.monotonic() < deadline)
            s.spin(quitSlice);
        // Asked again, since the loop also ends when the process has quit in time.
        if (s.processes.isRunning(process.pid))
            s.processes.forceTerminate(process.pid);
    }
}

void MoveToApplications::handleEvents(std::chrono::milliseconds duration)
{
    // A nested event loop, so other timers and slots of the application can run during the wait.
    // With the loop as its context, the timer cannot fire into a loop that is gone.
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

bool MoveToApplications::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

void MoveToApplications::quitApplication()
{
    QCoreApplication::quit();
}

fs::path MoveToApplications::ownExecutable()
{
    // The error_code overload returns an empty path instead of throwing while Services is being
    // filled in.
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error);
}

pid_t MoveToApplications::ownPid()
{
    return ::getpid();
}

uid_t MoveToApplications::ownUser()
{
    return ::getuid();
}
