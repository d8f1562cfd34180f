#pragma once
// Measures the time the main thread spends in deliberate pauses (QThread::msleep and
// std::this_thread::sleep_for both end in nanosleep), so a benchmark can leave them out.
// The pause still happens exactly as in the program; only its length is noted.

// Seconds slept in nanosleep since the last reset, and how many calls that took.
void resetPauseMeter();
double pausedSeconds();
int pauseCount();
