/*
 * Keeps the login entry as a single file whose presence is the whole state: nothing is cached, so
 * isEnabled and setEnabled both go to the path that file() builds. Enabling composes the entry's
 * text, with the title passing through escapeValue and the program through execArgument, and then
 * replaces the file in one step. Failures in setEnabled leave as Error with the path in the text.
 */
#include "Platform/LoginItem/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Platform {

namespace {

// The desktop file's escapes of a string value, which readers undo before they unquote Exec.
QString escapeValue(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

}   // namespace

QString LoginItem::standardFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// An empty program falls back to the running one's path, which Qt can tell only once the
// application object exists.
LoginItem::LoginItem(QString configFolder, QString program, QString name, QString title)
    : m_folder(std::move(configFolder)),
      m_program(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program)),
      m_name(std::move(name)),
      m_title(std::move(title))
{
}

QString LoginItem::file() const
{
    return m_folder + QLatin1String("/autostart/") + m_name + QLatin1String(".desktop");
}

bool LoginItem::isEnabled() const
{
    return QFileInfo(file()).isFile();
}

// Quoting comes first and the string escape last, because readers undo them in the opposite order.
// So /a$b becomes "/a\$b" and then "/a\\$b", and one backslash in a path ends up as four.
QString LoginItem::execArgument(const QString& program)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // Field codes start with %, so a literal one is doubled.
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return escapeValue(quoted);
}

void LoginItem::setEnabled(bool enabled)
{
    const QString path = file();
    if (!enabled) {
        QFile existing(path);
        if (existing.exists() && !existing.remove())
            throw Error(QStringLiteral("Couldn't remove %1: %2").arg(path, existing.errorString()).toStdString());
        return;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Couldn't create the folder %1.").arg(folder).toStdString());
    const QString text = QLatin1String("[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Name=") + escapeValue(m_title) + QLatin1String("\n"
                                       "Exec=") + execArgument(m_program) + QLatin1String("\n"
                                       "Terminal=false\n"
                                       "X-GNOME-Autostart-enabled=true\n");
    // The text goes to a temporary file that commit() renames over the entry. If opening, writing
    // or committing fails, an entry already there stays as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
        throw Error(QStringLiteral("Couldn't write %1: %2").arg(path, out.errorString()).toStdString());
}

}   // namespace Platform
