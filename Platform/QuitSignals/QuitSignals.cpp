#include "Platform/QuitSignals/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

namespace {

// A signal handler can reach nothing but a value of this kind, so the write end lives here, set
// only while an instance lives and only on the main thread; the handlers it replaced too.
volatile sig_atomic_t writeEnd = -1;
struct sigaction previous[QuitSignals::handled.size()];

void onSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (writeEnd >= 0) {
        const ssize_t written = ::write(writeEnd, &number, 1);
        (void)written;   // a full socket already holds a wake-up
    }
    errno = saved;
}

}   // namespace

static_assert(QuitSignals::handled[0] == SIGTERM && QuitSignals::handled[1] == SIGINT && QuitSignals::handled[2] == SIGHUP);

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (writeEnd >= 0)
        return;   // another instance has them
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0)
        return;
    m_pair = {pair[0], pair[1]};
    writeEnd = m_pair[1];
    m_notifier = new QSocketNotifier(m_pair[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < handled.size(); ++i)
        sigaction(handled[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    for (size_t i = 0; i < handled.size(); ++i)
        sigaction(handled[i], &previous[i], nullptr);
    writeEnd = -1;
    ::close(m_pair[0]);
    ::close(m_pair[1]);
}

void QuitSignals::drain()
{
    unsigned char numbers[16];
    ssize_t count = 0;
    int last = 0;
    while ((count = ::read(m_pair[0], numbers, sizeof numbers)) > 0)
        last = numbers[count - 1];
    if (last == 0)
        return;
    Q_EMIT received(last);
    QCoreApplication::quit();
}

}   // namespace Platform
