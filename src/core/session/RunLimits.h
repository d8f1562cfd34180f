#pragma once
// How long the session's runs may take: a read and a write before they are stopped as not
// answering, and how long read-backs that find no dump are tried again before the wait for one
// is given up.

struct RunLimits {
    static constexpr int kReadMs = 20000;
    static constexpr int kWriteMs = 60000;
    static constexpr int kReadBackMs = 20000;

    int readMs = kReadMs;
    int writeMs = kWriteMs;
    int readBackMs = kReadBackMs;
};
