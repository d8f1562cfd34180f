// The refresh timer lives in the session; these are the window's names for it.
#include "controller/HalvorixAppDelegate.h"


void HalvorixAppDelegate::startCountdown(QObject *)
{
    if (lcWindow().isDebugEnabled())
        logIT(QStringLiteral("App(0): Timer staritng\n"));
    session_.restartCount();
}

void HalvorixAppDelegate::advanceTimer(QTimer *)
{
    session_.tick();
}
