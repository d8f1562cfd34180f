#include "app/RunningInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// A plain Unix-domain socket with Qt Core's notifier: the program does not load Qt Network (and
// the libraries it pulls in) for one line each way.
namespace {
constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";
constexpr qsizetype kLongestLine = 64; // a peer that says more without a line's end is not ours

// The socket's address, in the temporary folder; false when the path does not fit.
bool socketAddress(const QString &lockPath, sockaddr_un &address)
{
    const QByteArray path = QFile::encodeName(QDir::tempPath() + u'/' + instanceServerName(lockPath));
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

int newSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

// Waits until the socket is ready for events, or the deadline has passed.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    pollfd ready{fd, events, 0};
    for (;;) {
        const int result = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}
} // namespace

QString instanceServerName(const QString &lockPath)
{
    const QByteArray hash = QCryptographicHash::hash(lockPath.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("halvorix-%1").arg(QLatin1StringView(hash));
}

InstanceServer::InstanceServer(QWidget *window, const QString &lockPath) : QObject(window), window_(window)
{
    sockaddr_un address;
    if (!socketAddress(lockPath, address))
        return;
    // The lock is ours, so a socket left by a program that ended without closing it is stale.
    ::unlink(address.sun_path);
    const int fd = newSocket();
    if (fd < 0)
        return;
    // Only this user may ask: the socket is made private before it takes connections.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(address.sun_path);
        return;
    }
    listening_ = fd;
    path_ = QByteArray(address.sun_path);
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &InstanceServer::answer);
}

InstanceServer::~InstanceServer()
{
    for (const int fd : std::as_const(peers_))
        ::close(fd);
    if (listening_ >= 0) {
        ::close(listening_);
        ::unlink(path_.constData());
    }
}

bool InstanceServer::isListening() const
{
    return listening_ >= 0;
}

void InstanceServer::answer()
{
    for (;;) {
        const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return; // none waiting (or one that went away)
        peers_.insert(fd);
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, fd, line = QByteArray()]() mutable {
            char buffer[kLongestLine];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (got > 0)
                line.append(buffer, got);
            const qsizetype end = line.indexOf('\n');
            if (end < 0 && got > 0 && line.size() <= kLongestLine)
                return; // the rest of the line is on its way
            const bool asked = end >= 0 && line.left(end + 1) == kRaise;
            if (asked) {
                raiseWindow();
                (void)::send(fd, kRaised, sizeof kRaised - 1, MSG_NOSIGNAL);
            }
            notifier->setEnabled(false);
            notifier->deleteLater();
            peers_.remove(fd);
            ::close(fd);
            if (asked)
                emit raised();
        });
    }
}

void InstanceServer::raiseWindow()
{
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool raiseRunningInstance(const QString &lockPath, int timeoutMs)
{
    sockaddr_un address;
    if (!socketAddress(lockPath, address))
        return false;
    const int fd = newSocket();
    if (fd < 0)
        return false;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    const QDeadlineTimer deadline(timeoutMs);
    // A listener whose queue is full refuses at once (EAGAIN): try again until the time is up.
    while (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if ((errno != EAGAIN && errno != EINTR) || deadline.hasExpired())
            return false;
        ::poll(nullptr, 0, 10);
    }
    for (qsizetype sent = 0; sent < qsizetype(sizeof kRaise - 1);) {
        const ssize_t n = ::send(fd, kRaise + sent, sizeof kRaise - 1 - std::size_t(sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if ((n < 0 && errno != EAGAIN && errno != EINTR) || !waitFor(fd, POLLOUT, deadline))
            return false;
    }
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= kLongestLine) {
        char buffer[kLongestLine];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            answer.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR) || !waitFor(fd, POLLIN, deadline))
            return false;
    }
    return answer.left(answer.indexOf('\n') + 1) == kRaised;
}
