// The history page: the list built from the history file, the amplifier-name lookup, opening
// the page, going back, and the device-ID filter (its walk of the file: HistoryBrowsing.cpp).
#include "controller/HistoryPage.h"

#include "base/Diagnostics.h"
#include "base/SystemLog.h"
#include "controller/HistoryExport.h"
#include "controller/PageContext.h"
#include "history/HistoryIndex.h"
#include "history/HistoryJobs.h"
#include "history/HistoryListing.h"
#include "history/HistoryPanel.h"
#include "session/ModuleSession.h"
#include "session/SettingsDraft.h"
#include "ui/Alerts.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"
#include "ui_HistoryPage.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QPushButton>

#include <chrono>
#include <thread>

namespace {
// Opening the history page waits this long, blocking, before the list is rebuilt.
constexpr std::chrono::milliseconds kHistoryOpenPause{1000};

constexpr int kDevicePage = PageContext::kDevicePage;
constexpr int kStartPage = PageContext::kStartPage;
constexpr int kHistoryPage = PageContext::kHistoryPage;
} // namespace

HistoryPage::HistoryPage(PageContext &context, UnsentEdits &edits, DevicePage &device, SendRestore sendRestore)
    : tableView(*context.window.ui.tabHistory, "tableView", [this] { return rows_.count(); },
                [this](int row) { return rows_.shownText(row); }),
      btnFilter(*context.window.ui.tabHistory, "btnFilter"), btnRefresh2(*context.window.ui.tabHistory, "btnRefresh2"),
      btnBack(*context.window.ui.tabHistory, "btnBack"), btnRestore(*context.window.ui.tabHistory, "btnRestore"),
      context_(context), edits_(edits), device_(device), sendRestore_(std::move(sendRestore)), window_(&context.window),
      page_(*context.window.ui.tabHistory), filter_(*context.window.ui.tabHistory)
{
    index_ = std::make_shared<HistoryIndexCache>();
    page_.setForm([this](QWidget *content) {
        form_ = std::make_unique<Ui::HistoryForm>();
        form_->setupUi(content);
    });
    connect(&page_, &FormPage::built, this, &HistoryPage::bindForm);
    installHistoryViews(window_);
    // The history can be browsed before a module is read: from the File menu and the start page.
    auto *browse = new QAction(tr("Browse &History\u2026"), window_);
    browse->setObjectName(QStringLiteral("actionBrowseHistory"));
    browse->setToolTip(tr("The history file's records, with or without a module at hand"));
    window_->ui.menuFile->insertAction(window_->ui.actionQuit, browse);
    connect(browse, &QAction::triggered, this, &HistoryPage::browseHistory);
    auto *startButton = new QPushButton(tr("History\u2026"), window_->ui.sleuthButton->parentWidget());
    startButton->setObjectName(QStringLiteral("btnStartHistory"));
    startButton->setToolTip(browse->toolTip());
    if (auto *layout = qobject_cast<QBoxLayout *>(window_->ui.sleuthButton->parentWidget()->layout()))
        layout->insertWidget(layout->indexOf(window_->ui.sleuthButton) + 1, startButton, 0, Qt::AlignHCenter);
    connect(startButton, &QPushButton::clicked, this, &HistoryPage::browseHistory);
}

HistoryPage::~HistoryPage() = default;

void HistoryPage::loadFromRecord(int)
{
    if (showListing() && !filter_.serial.isEmpty())
        startHistoryScan(); // the narrowed list comes from a walk of the whole file
}

bool HistoryPage::showListing()
{
    // logIT shows nothing below level 1, so the listing's diagnostics (which quote the whole
    // file) are only formed when they are shown.
    HistoryLog log;
    if (lcWindow().isInfoEnabled())
        log = [this](const QString &line) { context_.log(line); };
    Listing listing = context_.session.history().list(context_.session.knowledge().serialText(), log);
    if (!listing.changed)
        return false; // too short a text: the previous list and name stay
    if (listing.ampName)
        context_.draft.setAmpName(*listing.ampName);
    if (filter_.serial.isEmpty())
        showRows(std::move(listing.entries), {}, QString());
    return true;
}

void HistoryPage::doRefresh2(QObject *)
{
    loadFromRecord(0);
    if (filter_.serial.isEmpty())
        startHistoryScan(); // the device list (a narrowed list has started it already)
}

void HistoryPage::doHistory(QObject *)
{
    context_.log(QStringLiteral("History(1): current ser '%1'\n").arg(context_.session.knowledge().serialText()));
    context_.actions.enable(false);
    context_.session.readBack().restartCount();
    window_->repaint(); // drawn now: the pause below blocks the event loop
    // The walk of the whole file (the device list, a narrowed list) runs off the main thread
    // during the pause; after it, the list of the file's first lines is made as Refresh makes it.
    startHistoryScan();
    std::this_thread::sleep_for(kHistoryOpenPause);
    showListing();
    context_.pages.selectTabViewItemAtIndex(kHistoryPage);
    context_.actions.enable(true);
}

void HistoryPage::doBack(QObject *)
{
    // Browsed from the start page without a module, there is no device page to go back to.
    context_.pages.selectTabViewItemAtIndex(browsedWithoutModule_ && !context_.session.knowledge().hasModule() ? kStartPage : kDevicePage);
}

void HistoryPage::browseHistory()
{
    browsedWithoutModule_ = !context_.session.knowledge().hasModule();
    if (!browsedWithoutModule_) {
        doHistory(nullptr);
        return;
    }
    startHistoryScan();
    showListing();
    context_.pages.selectTabViewItemAtIndex(kHistoryPage);
    btnBack.setEnabled(true);
    btnRefresh2.setEnabled(true);
    btnFilter.setEnabled(true);
    btnRestore.setEnabled(false);
}

void HistoryPage::doFilter(QObject *)
{
    const std::optional<QString> chosen = filter_.chosen();
    if (!chosen) {
        context_.alerts.show(QStringLiteral("Halvorix"), QStringLiteral("You need to select an item before clicking Filter."));
        return;
    }
    // The list shows the chosen device's records, or every record for all devices.
    filter_.serial = *chosen;
    if (chosen->isEmpty())
        systemLog(QStringLiteral("Trying to filter by ALL"));
    else
        systemLog(QStringLiteral("Trying to filter by:%1").arg(*chosen));
    doRefresh2(btnRefresh2.widget());
}
