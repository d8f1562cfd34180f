// Operations whose subsystems are still being built: each keeps the least that lets the
// program run, and is removed from here when its real definition lands.
#include "app/DataStore.h"
#include "app/HalvorixAppDelegate.h"



