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
    if (m_directory.isEmpty() || !QDir(m_directory).exists())
        return Role::first;
    const QByteArray lockPath = QFile::encodeName(path(lockName));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return Role::first;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lock);
        if (error != EWOULDBLOCK)
            return Role::first;
        return sendReopen(waitMs) ? Role::second : Role::unreachable;
    }
    m_lock = lock;

    // Holding the lock, no one else can be listening: a socket file left here is stale.
    const QString socketPath = path(socketName);
    QLocalServer::removeServer(socketPath);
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
    do {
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
