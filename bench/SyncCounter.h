#pragma once
// Counts the calls to fdatasync and fsync made anywhere in the benchmark process (the program's
// own code and Qt's), so a figure can say how many times a step waits for the disk.
int syncCalls();
