#pragma once
#include <QString>

// True for the status messages during which the refresh timer counts towards a re-read
// (compared exactly, case and blanks included).
bool isUpdatingText(const QString &message);
