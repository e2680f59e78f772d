/*
 * Puts the application's modal questions to the user through Qt: photo and save panels go to
 * QFileDialog's static calls, alerts to an AlertBox built for that one question, and a saved file
 * is shown by a message on the session bus. Both panels accept local files only and read an empty
 * URL as a cancel. What lasts from one call to the next is the folder of the last chosen photo.
 */
#include "App/Windows/Dialogs.h"

#include "App/Windows/AlertBox.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QUrl>

namespace {

// "Images (*.png *.jpg ...)" from every format this Qt can decode.
QString imageFilter()
{
    QStringList patterns;
    for (const QByteArray& suffix : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
    return QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

}   // namespace

std::optional<std::filesystem::path> QtDialogs::chooseImage(const QString& title)
{
    QString folder = m_imageFolder;
    // The remembered folder is empty before the first choice and may have been removed since. The
    // Pictures location gets the same test below, as Qt can name a folder that does not exist.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // Only file: URLs are offered, so a remote place of the dialog's sidebar cannot be picked.
    const QUrl url = QFileDialog::getOpenFileUrl(nullptr, title, QUrl::fromLocalFile(folder), imageFilter(), nullptr, {},
                                                 QStringList{QStringLiteral("file")});
    if (url.isEmpty() || !url.isLocalFile())
        return std::nullopt;
    const QString file = url.toLocalFile();
    // Reached only after a real choice, so a cancelled panel keeps the earlier starting folder.
    m_imageFolder = QFileInfo(file).absolutePath();
    return std::filesystem::path(file.toStdU16String());
}

int QtDialogs::alert(const QString& message, const QString& informativeText, const QStringList& buttons)
{
    return run(message, informativeText, buttons, QString()).button;
}

Dialogs::Answer QtDialogs::ask(const QString& message, const QString& informativeText, const QStringList& buttons,
                               const QString& suppression)
{
    return run(message, informativeText, buttons, suppression);
}

Dialogs::Answer QtDialogs::run(const QString& message, const QString& informativeText, const QStringList& buttons,
                               const QString& suppression)
{
    AlertBox box(m_theme, m_font, message, informativeText, buttons, suppression);
    return box.run();
}

std::optional<std::filesystem::path> QtDialogs::chooseSaveFile(const QString& title, const QString& suggestedName)
{
    // A suggested "card.png" presets card.png in the home folder; filePath() would take an
    // absolute name as it stands.
    const QUrl preset = QUrl::fromLocalFile(QDir::home().filePath(suggestedName));
    const QUrl url = QFileDialog::getSaveFileUrl(nullptr, title, preset, QString(), nullptr, {},
                                                 QStringList{QStringLiteral("file")});
    if (url.isEmpty() || !url.isLocalFile())
        return std::nullopt;
    return std::filesystem::path(url.toLocalFile().toStdU16String());
}

void QtDialogs::reveal(const std::filesystem::path& file)
{
    const QUrl url = QUrl::fromLocalFile(QString::fromStdU16String(file.u16string()));
    const QUrl folder = url.adjusted(QUrl::RemoveFilename);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    // The file manager is often started by the bus on this very call, so only a failed call tells
    // that there is none.
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service,
                                                       QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup ID, so both arguments must be sent for the call
    // to match.
    call << QStringList{url.toString()} << QString();
    // The reply arrives after this method has returned, so the handler holds the folder by value
    // and does not touch this object. The watcher has no parent and must delete itself, with
    // deleteLater() because it is still emitting its signal.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, folder] {
        if (watcher->isError())
            QDesktopServices::openUrl(folder);
        watcher->deleteLater();
    });
}
