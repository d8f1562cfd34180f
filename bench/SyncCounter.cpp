#include "SyncCounter.h"

#include <atomic>

#include <dlfcn.h>

namespace {
std::atomic_int calls{0};

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

int syncCalls() { return calls.load(); }

// These definitions in the executable come before the C library's for every caller, shared
// libraries included; each counts and hands on to the real call.
extern "C" int fdatasync(int fd)
{
    using Call = int (*)(int);
    static const Call real = next<Call>("fdatasync");
    ++calls;
    return real(fd);
}

extern "C" int fsync(int fd)
{
    using Call = int (*)(int);
    static const Call real = next<Call>("fsync");
    ++calls;
    return real(fd);
}
