/*
 * Gives the three globals their starting values from build macros.
 */
#include "base/BuildOptions.h"

int debug = HALVORIX_DEBUG_LEVEL;
int task_debug = HALVORIX_TASK_DEBUG_LEVEL;
bool ZKTenabled = HALVORIX_ZKT;
