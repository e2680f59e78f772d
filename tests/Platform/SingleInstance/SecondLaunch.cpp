// A launch of its own process, as a second start of the program makes it: claims the instance in
// the folder given and exits 0 when it handed the running one a reopen (2 when it found none
// running, 1 when the running one did not answer). With --as-nobody it first becomes the user
// nobody and only tries to connect to the socket: 0 when refused, 3 when let in.

#include "Platform/SingleInstance/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>

#include <grp.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--as-nobody") == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            return 4;
        QLocalSocket socket;
        socket.connectToServer(QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("tessiv.socket")));
        if (!socket.waitForConnected(1000))
            return 0;
        socket.write(Platform::SingleInstance::verb);
        socket.waitForBytesWritten(1000);
        return 3;
    }
    if (argc != 2)
        return 64;
    Platform::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    switch (instance.claim()) {
    case Platform::SingleInstance::Role::second:
        return 0;
    case Platform::SingleInstance::Role::unreachable:
        return 1;
    case Platform::SingleInstance::Role::first:
        break;
    }
    return 2;
}
