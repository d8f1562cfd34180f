// Runs one program (no shell, output discarded) and prints "<seconds> <peak RSS in kB>" of it,
// from its start to its exit. A separate small process, because a child's peak RSS counts the
// memory of the process that spawned it until it execs: spawned from the benchmark itself, every
// child would report at least the benchmark's own size.
//   --since-quit     the seconds count from the moment the program prints as
//                    "quit <steady-clock nanoseconds>" on its standard output to its exit.
//   --until-painted  prints "<seconds> <kB> <seconds to exit> <peak RSS to exit in kB>": first
//                    the figures the program prints at its first frame as
//                    "painted <steady-clock nanoseconds> <peak RSS in kB>", then the whole run's.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
// Everything the child prints on the pipe's read end, until it closes it.
std::string readAll(int fd)
{
    std::string printed;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;)
        if (n > 0)
            printed.append(buffer, std::size_t(n));
    return printed;
}
} // namespace

int main(int argc, char *argv[])
{
    const bool sinceQuit = argc > 1 && std::strcmp(argv[1], "--since-quit") == 0;
    const bool untilPainted = argc > 1 && std::strcmp(argv[1], "--until-painted") == 0;
    if (sinceQuit || untilPainted) {
        --argc;
        ++argv;
    }
    const bool readsOutput = sinceQuit || untilPainted;
    if (argc < 2)
        return 2;
    int output[2] = {-1, -1};
    if (readsOutput && pipe(output) != 0)
        return 3;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (readsOutput) {
        posix_spawn_file_actions_adddup2(&files, output[1], 1);
        posix_spawn_file_actions_addclose(&files, output[0]);
        posix_spawn_file_actions_addclose(&files, output[1]);
    } else {
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const auto spawned = std::chrono::steady_clock::now();
    auto start = spawned;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[1], &files, nullptr, argv + 1, environ) != 0)
        return 3;
    std::string printed;
    if (readsOutput) {
        close(output[1]);
        printed = readAll(output[0]);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return 4;
    const auto ended = std::chrono::steady_clock::now();
    const auto secondsFrom = [](std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    const auto momentPrinted = [&printed](const char *word, std::size_t *after) -> std::optional<std::chrono::steady_clock::time_point> {
        const std::size_t at = printed.find(word);
        if (at == std::string::npos)
            return std::nullopt;
        std::size_t used = 0;
        const long long ns = std::stoll(printed.substr(at + std::strlen(word)), &used);
        *after = at + std::strlen(word) + used;
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
    };
    std::size_t after = 0;
    if (sinceQuit) {
        const auto quit = momentPrinted("quit ", &after);
        if (!quit)
            return 5;
        start = *quit;
    }
    if (untilPainted) {
        const auto painted = momentPrinted("painted ", &after);
        if (!painted)
            return 5;
        const long paintedKb = std::stol(printed.substr(after));
        std::printf("%.6f %ld %.6f %ld\n", secondsFrom(spawned, *painted), paintedKb, secondsFrom(spawned, ended),
                    usage.ru_maxrss);
    } else {
        std::printf("%.6f %ld\n", secondsFrom(start, ended), usage.ru_maxrss);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
