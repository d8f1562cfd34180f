#pragma once
// For start-up measurements (HALVORIX_EXIT_WHEN_PAINTED=1): once the window's first frame has been
// painted and handed to the display, prints "painted <steady-clock ns> <peak resident kB>" on
// standard output and quits. The window paints before its children in the same pass, and the
// pass flushes before the zero timer fires, so the figures are those of the first frame: what the
// program does after it (checks started after the first frame, the teardown) is not in them.
// The start-up baselines use the same class, so both sides are measured at the same moment.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>

class QuitAfterFirstFrame : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !quitting_) {
            quitting_ = true;
            QTimer::singleShot(0, qApp, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("painted %lld %ld\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                            peakResidentKb());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

    // The process's peak resident set so far (VmHWM), 0 when the system does not tell.
    static long peakResidentKb()
    {
        long kb = 0;
        if (std::FILE *status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::strncmp(line, "VmHWM:", 6) == 0 && std::sscanf(line + 6, "%ld", &kb) == 1)
                    break;
            std::fclose(status);
        }
        return kb;
    }

private:
    bool quitting_ = false;
};
