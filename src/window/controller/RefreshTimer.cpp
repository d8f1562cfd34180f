// The one-second timer that reads the module again a few seconds after it was written.
#include "controller/HalvorixAppDelegate.h"

#include "base/BuildOptions.h"
#include "controller/RefreshTimer.h"
#include "ui/Alerts.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>

namespace {
// While the status message shows one of these, ticks are counted.
const std::array<QString, 3> kUpdatingTexts{QStringLiteral("Restoring Device"), QStringLiteral("Device Updated"),
                                            QStringLiteral("Updating Device")};
constexpr int kTicksBeforeRead = 3;
constexpr int kTicksForARunToEnd = 8; // then a hanging run is stopped
} // namespace

bool isUpdatingText(const QString &message)
{
    return std::find(kUpdatingTexts.begin(), kUpdatingTexts.end(), message) != kUpdatingTexts.end();
}

void HalvorixAppDelegate::startCountdown(QObject *)
{
    auto *timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, [this, timer] { advanceTimer(timer); });
    timer->start();
    if (debug > 2)
        logIT(QStringLiteral("App(0): Timer staritng\n"));
    countTimes = 0;
}

void HalvorixAppDelegate::advanceTimer(QTimer *)
{
    // An open alert holds the action that showed it; its ticks are not counted, so no read
    // starts behind it (an update waiting on an alert must not find its own run stopped).
    if (alertIsOpen())
        return;
    if (isUpdatingText(txtMessage.stringValue())) {
        ++countTimes;
        if (debug > 2)
            logIT(QStringLiteral("App(0): Tick %1\n").arg(countTimes));
    }
    if (countTimes > kTicksBeforeRead) {
        // A run still in progress is normally the write itself: stopping it would leave the
        // module half programmed, so it gets a few more ticks before a read stops it.
        if (findRunning && countTimes <= kTicksBeforeRead + kTicksForARunToEnd)
            return;
        sleuth(sleuthButton.widget());
        countTimes = 0;
    }
}
