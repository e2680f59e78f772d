#include "Platform/SingleInstance/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Platform {

namespace {

constexpr const char* lockName = "tessiv.lock";
constexpr const char* socketName = "tessiv.socket";

bool fromSameUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return false;
    return peer.uid == geteuid();
}

// Whether what lies at a path of the folder may be removed to make room for ours: it is the user's
// own, in a folder that is the user's own and that no one else can write to.
bool oursToReplace(const struct stat& folder, const struct stat& entry)
{
    return folder.st_uid == geteuid() && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 && entry.st_uid == geteuid();
}

// Removes a file of any kind, or a folder when it is empty; a folder's contents are never touched.
bool removeEntry(const QByteArray& path, const struct stat& entry)
{
    return (S_ISDIR(entry.st_mode) ? ::rmdir(path.constData()) : ::unlink(path.constData())) == 0;
}

// The lock file opened for locking: a regular file of the user's own, never through a link. What
// else lies at its path (a folder, a link, a socket) is replaced when it is ours to replace.
// -1 when the path cannot be trusted.
int openLock(const QByteArray& path, const struct stat& folder)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        struct stat entry {};
        if (::lstat(path.constData(), &entry) != 0) {
            if (errno != ENOENT)
                return -1;
            const int made = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (made >= 0 || errno != EEXIST)
                return made;
            continue;   // another launch made it first
        }
        if (S_ISREG(entry.st_mode) && entry.st_uid == geteuid()) {
            const int opened = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            struct stat now {};
            if (opened >= 0 && ::fstat(opened, &now) == 0 && now.st_dev == entry.st_dev && now.st_ino == entry.st_ino)
                return opened;
            if (opened >= 0)
                ::close(opened);
            continue;   // replaced in between
        }
        if (!oursToReplace(folder, entry) || !removeEntry(path, entry))
            return -1;
    }
    return -1;
}

// Whether the socket path holds a socket of the user's own, the only kind a reopen is sent to.
bool isOurSocket(const QByteArray& path)
{
    struct stat entry {};
    return ::lstat(path.constData(), &entry) == 0 && S_ISSOCK(entry.st_mode) && entry.st_uid == geteuid();
}

}   // namespace

QString SingleInstance::standardDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return {};
    return QString::fromLocal8Bit(runtime);
}

SingleInstance::SingleInstance(QString directory, QObject* parent) : QObject(parent), m_directory(std::move(directory)) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();   // removes the socket file
    if (m_lock >= 0)
        ::close(m_lock);
}

QString SingleInstance::path(const char* name) const
{
    return QDir(m_directory).filePath(QString::fromLatin1(name));
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstance::Role SingleInstance::claim(int waitMs)
{
    struct stat folder {};
    if (m_directory.isEmpty() || ::stat(QFile::encodeName(m_directory).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return Role::first;
    const int lock = openLock(QFile::encodeName(path(lockName)), folder);
    if (lock < 0)
        return Role::unreachable;   // running beside another instance is what the lock is for
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lock);
        if (error != EWOULDBLOCK)
            return Role::first;
        return sendReopen(waitMs) ? Role::second : Role::unreachable;
    }
    m_lock = lock;

    // Holding the lock, no one else can be listening: whatever is at the socket's path is stale.
    const QString socketPath = path(socketName);
    const QByteArray socketFile = QFile::encodeName(socketPath);
    if (struct stat entry {}; ::lstat(socketFile.constData(), &entry) == 0) {
        const bool stale = S_ISSOCK(entry.st_mode) && entry.st_uid == geteuid();
        if (!(stale || oursToReplace(folder, entry)) || !removeEntry(socketFile, entry))
            return Role::first;   // the program still runs; a second launch then finds no one
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath))
        return Role::first;   // the program still runs; a second launch then finds no one
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Role::first;
}

void SingleInstance::accept()
{
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        if (!fromSameUser(peer->socketDescriptor())) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        auto* timeout = new QTimer(peer);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, peer, [peer] {
            peer->abort();
            peer->deleteLater();
        });
        timeout->start(peerTimeoutMs);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { read(peer); });
        read(peer);   // bytes may have come with the connection
    }
}

void SingleInstance::read(QLocalSocket* peer)
{
    if (peer->bytesAvailable() > maxRequest) {
        peer->abort();
        peer->deleteLater();
        return;
    }
    if (!peer->canReadLine())
        return;
    const QByteArray line = peer->readLine(maxRequest + 1);
    peer->abort();
    peer->deleteLater();
    if (line == verb)
        Q_EMIT reopenRequested();
}

bool SingleInstance::sendReopen(int waitMs) const
{
    const QDeadlineTimer deadline(waitMs);
    const QByteArray socketFile = QFile::encodeName(path(socketName));
    do {
        // Until the holder has replaced what was there, the path may hold something else.
        if (!isOurSocket(socketFile)) {
            QThread::msleep(20);
            continue;
        }
        QLocalSocket socket;
        socket.connectToServer(path(socketName));
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(verb);
            const bool sent = socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
            socket.disconnectFromServer();
            return sent;
        }
        // The holder has the lock but may not be listening yet.
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

}   // namespace Platform
