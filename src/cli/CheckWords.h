#pragma once
// A write's failed checks in the tool's own words: the keys and options to change, with the
// values the checks allow, rather than the window's field names.
#include "settings/Validation.h"

#include <QStringList>

// One line for each failing check, tube 1 first; input is what was checked.
QStringList checkWords(const ValidationResult &verdict, const SettingsInput &input);
