// Runs one program (no shell, output discarded) and prints "<seconds> <peak RSS in kB>" of it.
// A separate small process, because a child's peak RSS counts the memory of the process that
// spawned it until it execs: spawned from the benchmark itself, every child would report at
// least the benchmark's own size. With --since-quit first, the seconds are counted from the
// moment the program prints as "quit <steady-clock nanoseconds>" on its standard output to its
// exit.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char *argv[])
{
    const bool sinceQuit = argc > 1 && std::strcmp(argv[1], "--since-quit") == 0;
    if (sinceQuit) {
        --argc;
        ++argv;
    }
    if (argc < 2)
        return 2;
    int output[2] = {-1, -1};
    if (sinceQuit && pipe(output) != 0)
        return 3;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (sinceQuit) {
        posix_spawn_file_actions_adddup2(&files, output[1], 1);
        posix_spawn_file_actions_addclose(&files, output[0]);
        posix_spawn_file_actions_addclose(&files, output[1]);
    } else {
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[1], &files, nullptr, argv + 1, environ) != 0)
        return 3;
    if (sinceQuit) {
        // All of the program's output, until it ends; the moment it names is the start.
        close(output[1]);
        std::string printed;
        char buffer[512];
        for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) != 0;)
            if (n > 0)
                printed.append(buffer, std::size_t(n));
        const std::size_t at = printed.find("quit ");
        if (at == std::string::npos)
            return 5;
        start = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(std::stoll(printed.substr(at + 5))));
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return 4;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
