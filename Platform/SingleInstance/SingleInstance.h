#pragma once

// One running application per user: a second launch hands the first a request to reopen, in
// place of the desktop's "open the running application again".
// Promise: claim() takes an exclusive lock on <directory>/tessiv.lock (the kernel drops it when the
// process ends, also on a crash), a regular file of the user's own opened without following a
// link. The holder listens on <directory>/tessiv.socket, a local socket whose file mode lets only
// its owner connect, and also checks each peer's user id (SO_PEERCRED). Whatever else lies at
// either path (a folder, a link, a stale socket) is replaced only when it is ours to replace: the
// user's own, in a folder of the user's own that no one else can write to; a folder is removed
// only when empty. A lock path that stays unusable makes the launch `unreachable`; a socket path
// that does, a holder that does not listen. A reopen is sent only to a socket of the user's own.
// It emits reopenRequested() for a connection that sends exactly the line "reopen\n" and drops
// anything else unread: other text, a longer line, a silent peer after 2 seconds, another user.
// A process that cannot take the lock connects (retrying for up to waitMs while the holder starts
// listening), sends that line and reports `second`, or `unreachable` when no holder answers.
// Without a directory (no XDG_RUNTIME_DIR), or when it cannot be used, every process is `first`.
// Main thread only; never throws.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace Platform {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { first, second, unreachable };

    static constexpr const char* verb = "reopen\n";
    static constexpr qsizetype maxRequest = 64;
    static constexpr int peerTimeoutMs = 2000;

    // $XDG_RUNTIME_DIR; empty when unset or not absolute.
    [[nodiscard]] static QString standardDirectory();

    explicit SingleInstance(QString directory = standardDirectory(), QObject* parent = nullptr);
    ~SingleInstance() override;

    Role claim(int waitMs = 2000);
    [[nodiscard]] bool isListening() const;

Q_SIGNALS:
    void reopenRequested();

private:
    [[nodiscard]] QString path(const char* name) const;
    void accept();
    void read(QLocalSocket* peer);
    [[nodiscard]] bool sendReopen(int waitMs) const;

    QString m_directory;
    int m_lock = -1;
    QLocalServer* m_server = nullptr;
};

}   // namespace Platform
