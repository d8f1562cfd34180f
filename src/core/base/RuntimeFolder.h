#pragma once
// A runtime folder for a program started outside a desktop session (a console, ssh, a bench
// script), where XDG_RUNTIME_DIR is not set and Qt would warn about it on every start.
#include <QString>

// Sets XDG_RUNTIME_DIR, when it is unset, to the folder Qt itself would fall back to
// (<temp>/runtime-<user>), made private to this user; left unset when that folder is not this
// user's own. Called before the application object is made; what it started inherits it.
void provideRuntimeFolder();
// The same, for a given folder (tests); true when XDG_RUNTIME_DIR names it afterwards.
bool provideRuntimeFolder(const QString &folder);
