#include "base/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <csignal>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
int writeEnd = -1;
int readEnd = -1;
volatile std::sig_atomic_t first = 0;

extern "C" void onSignal(int signal)
{
    if (first == 0)
        first = signal;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(writeEnd, &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_LINUX
    int ends[2];
    // Non-blocking on both ends: a full pipe cannot hang the handler, and the read loop in
    // readPipe ends once the pipe is empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_LINUX
    if (!notifier_)
        return;
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    delete notifier_;
    ::close(readEnd);
    ::close(writeEnd);
    readEnd = writeEnd = -1;
    first = 0;
#endif
}

int TerminationSignals::firstReceived()
{
    return first;
}

const char *TerminationSignals::name(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

void TerminationSignals::readPipe()
{
#ifdef Q_OS_LINUX
    unsigned char byte = 0;
    while (::read(readEnd, &byte, 1) == 1)
        emit received(byte);
#endif
}
