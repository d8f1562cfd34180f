#pragma once
// Tube types on the tool's command line: by the name the window's lists show ("KT88", any case)
// or by their number in those lists (0 for no type).
#include <QString>
#include <optional>

// The type's number for a word; nullopt for a word that names none.
std::optional<int> tubeTypeOfWord(const QString &word);

// Every type as "number name", for --help and the error message: "0 none, 1 EL34, ...".
QString tubeTypeList();
