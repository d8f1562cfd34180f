// The refresh timer lives in the session; these are the window's names for it.
#include "controller/HalvorixAppDelegate.h"

#include "base/BuildOptions.h"

void HalvorixAppDelegate::startCountdown(QObject *)
{
    if (debug > 2)
        logIT(QStringLiteral("App(0): Timer staritng\n"));
    session_.restartCount();
}

void HalvorixAppDelegate::advanceTimer(QTimer *)
{
    session_.tick();
}
