#include "PauseMeter.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace {
std::atomic<long long> pausedNs{0};
std::atomic<int> pauses{0};
} // namespace

void resetPauseMeter()
{
    pausedNs = 0;
    pauses = 0;
}

double pausedSeconds() { return pausedNs.load() * 1e-9; }

int pauseCount() { return pauses.load(); }

// This definition takes the place of the C library's nanosleep for the whole benchmark
// process (Qt's and the C++ library's sleeps call it). It sleeps the same way the C library
// does and adds up the time spent.
extern "C" int nanosleep(const struct timespec *request, struct timespec *remaining)
{
    const auto start = std::chrono::steady_clock::now();
    const int result = clock_nanosleep(CLOCK_REALTIME, 0, request, remaining);
    pausedNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    ++pauses;
    return result == 0 ? 0 : (errno = result, -1);
}
