#pragma once
// Tube types as words, on the tool's command line and in settings profiles: by the name the
// window's lists show ("KT88", any case; "none" for no type) or by their number in those lists.
#include <QString>
#include <optional>

// The type's number for a word; nullopt for a word that names none.
std::optional<int> tubeTypeOfWord(const QString &word);

// The word a profile is written with: the type's name, "none" for no type.
QString tubeTypeWord(int type);

// Every type as "number name", for --help and the error message: "0 none, 1 EL34, ...".
QString tubeTypeList();
