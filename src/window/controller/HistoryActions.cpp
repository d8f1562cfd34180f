// The history page: the list built from the history file, the amplifier-name lookup, opening
// the page, going back, and the device-ID filter (its walk of the file: HistoryBrowsing.cpp).
#include "controller/HalvorixAppDelegate.h"

#include "base/SystemLog.h"
#include "history/HistoryListing.h"
#include "ui/Alerts.h"

#include <chrono>
#include <thread>

namespace {
// Opening the history page waits this long, blocking, before the list is rebuilt.
constexpr std::chrono::milliseconds kHistoryOpenPause{1000};

constexpr int kDevicePage = 0;
constexpr int kHistoryPage = 2;
} // namespace

void HalvorixAppDelegate::loadFromRecord(int)
{
    // logIT shows nothing below level 1, so the listing's diagnostics (which quote the whole
    // file) are only formed when they are shown.
    HistoryLog log;
    if (lcWindow().isInfoEnabled())
        log = [this](const QString &line) { logIT(line); };
    Listing listing = session_.listHistory(txtSerial.stringValue(), log);
    if (!listing.changed)
        return; // too short a text: the previous list and name stay
    if (listing.ampName)
        txtAmpName.setStringValue(*listing.ampName);
    if (!filterID.isEmpty())
        startHistoryScan(); // the narrowed list comes from a walk of the whole file
    else
        showRows(std::move(listing.entries), {}, QString());
}

void HalvorixAppDelegate::doRefresh2(QObject *)
{
    loadFromRecord(0);
    if (filterID.isEmpty())
        startHistoryScan(); // the device list (a narrowed list has started it already)
}

void HalvorixAppDelegate::doHistory(QObject *)
{
    logIT(QStringLiteral("History(1): current ser '%1'\n").arg(txtSerial.stringValue()));
    enableActions(false);
    session_.restartCount();
    paintNow();
    std::this_thread::sleep_for(kHistoryOpenPause);
    doRefresh2(btnRefresh2.widget());
    tabMain.selectTabViewItemAtIndex(kHistoryPage);
    enableActions(true);
}

void HalvorixAppDelegate::doBack(QObject *)
{
    tabMain.selectTabViewItemAtIndex(kDevicePage);
}

void HalvorixAppDelegate::doFilter(QObject *)
{
    const int index = cbDeviceID.indexOfSelectedItem();
    if (index < 0) {
        alerts_.show(QStringLiteral("Halvorix"), QStringLiteral("You need to select an item before clicking Filter."));
        return;
    }
    // The list shows the chosen device's records, or every record for all devices.
    filterID = deviceSerials.value(index);
    if (filterID.isEmpty())
        systemLog(QStringLiteral("Trying to filter by ALL"));
    else
        systemLog(QStringLiteral("Trying to filter by:%1").arg(filterID));
    doRefresh2(btnRefresh2.widget());
}

int HalvorixAppDelegate::numberOfRowsInTableView() const
{
    return int(aBuffer.size());
}

QString HalvorixAppDelegate::tableViewObjectValue(int row) const
{
    // A line far longer than any record would take the list seconds to lay out; it is shown
    // cut (the file and the entry are untouched).
    constexpr qsizetype kLongestShown = 1000;
    if (row < 0 || row >= aBuffer.size())
        return {};
    const QString &entry = aBuffer.at(row);
    return entry.size() > kLongestShown ? entry.left(kLongestShown) + QChar(0x2026) : entry;
}

int HalvorixAppDelegate::numberOfItemsInComboBox() const
{
    return int(mycArray.size());
}

QString HalvorixAppDelegate::comboBoxObjectValue(int index) const
{
    return mycArray.value(index);
}
