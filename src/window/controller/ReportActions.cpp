#include "controller/ReportActions.h"

#include "controller/HistoryPage.h"
#include "controller/PageContext.h"

#include "history/HistoryRecord.h"
#include "printing/ReportPrintingInterface.h"
#include "report/ReportSources.h"
#include "report/ShopSettings.h"
#include "session/ModuleSession.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"
#include "base/ProgramPlugin.h"
#include "ui/ShopDialog.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPluginLoader>

namespace {

constexpr int kHistoryPage = PageContext::kHistoryPage;

} // namespace

ReportActions::ReportActions(PageContext &context, HistoryPage &history, QObject *parent)
    : QObject(parent), context_(context), history_(history), window_(&context.window)
{
    Ui::MainWindow &ui = window_->ui;
    auto *report = new QAction(tr("Service &Report…"), ui.menuFile);
    report->setObjectName(QStringLiteral("actionServiceReport"));
    report->setToolTip(tr("A record of this visit for the customer: settings, counters, changes and history"));
    ui.menuFile->insertAction(ui.actionQuit, report);
    ui.menuFile->insertSeparator(ui.actionQuit);
    connect(report, &QAction::triggered, this, &ReportActions::showReport);

    auto *shop = new QAction(tr("&Report…"), this);
    shop->setObjectName(QStringLiteral("actionReportSettings"));
    shop->setToolTip(tr("The shop's name and address and the technician's name on every service report"));
    window_->settingsMenu()->addAction(shop);
    connect(shop, &QAction::triggered, this, &ReportActions::editShopDetails);
}

// Defined here because the header only declares QPluginLoader, and unique_ptr needs the complete
// type to delete it.
ReportActions::~ReportActions() = default;

std::optional<int> ReportActions::reportSerial() const
{
    HistoryPage &history = history_;
    if (context_.pages.indexOfSelectedTabViewItem() == kHistoryPage) {
        if (!history.filter().serial.isEmpty())
            return history.filter().serial.toInt();
        if (const std::optional<QStringList> record = history.rows().recordFor(history.tableView.selectedRow(), context_.session.history())) {
            bool ok = false;
            const int serial = record->value(FieldSerial).toInt(&ok);
            if (ok)
                return serial;
        }
        return std::nullopt;
    }
    const std::optional<EepromImage> &read = context_.session.knowledge().lastRead();
    if (!read)
        return std::nullopt;
    return eeprom::shownValue(*read, eeprom::Field::Serial);
}

std::optional<ServiceReport> ReportActions::currentReport() const
{
    const std::optional<int> serial = reportSerial();
    if (!serial)
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTime();
    const ModuleSession &session = context_.session;
    // The module as read, when it is this one; otherwise what the files know of the serial.
    const bool read = session.knowledge().lastRead() && eeprom::shownValue(*session.knowledge().lastRead(), eeprom::Field::Serial) == *serial;
    std::optional<ReportSources> sources =
        read ? reportSourcesFromSession(session, now) : reportSourcesFromFiles(*serial, ReportFiles::of(session), now);
    if (!sources)
        return std::nullopt;
    sources->shop = readShopDetails();
    return serviceReport(*sources);
}

void ReportActions::showReport()
{
    const std::optional<ServiceReport> report = currentReport();
    if (!report) {
        context_.alerts.show(tr("Halvorix - Service Report"),
                           tr("Read a module, or choose a module or a record on the history page, first."));
        return;
    }
    QString why;
    ReportPrinting *printing = loadPrinting(&why);
    if (!printing) {
        context_.alerts.show(tr("Halvorix - Service Report"), tr("The service report cannot be shown. %1").arg(why));
        return;
    }
    printing->openPreview(*report, window_, [this, copy = *report](QWidget *preview) { askAndSavePdf(copy, preview); });
}

ReportPrinting *ReportActions::loadPrinting(QString *error)
{
    // The loader is kept as a member, so previewing and saving share one.
    if (!printingLoader_)
        printingLoader_ = std::make_unique<QPluginLoader>();
    QString reason;
    QObject *instance = loadProgramPlugin(*printingLoader_, QStringLiteral("halvorix_printing.so"), &reason);
    if (auto *printing = qobject_cast<ReportPrinting *>(instance))
        return printing;
    // An instance that failed the cast is a plugin of the wrong kind; without an instance, the
    // loader's own reason is passed on.
    if (error)
        *error = instance ? tr("halvorix_printing.so is not the printing plugin.") : reason;
    return nullptr;
}

bool ReportActions::askAndSavePdf(const ServiceReport &report, QWidget *parent)
{
    const QString name = QStringLiteral("service-report-%1-%2.pdf")
                             .arg(report.serial)
                             .arg(report.madeAt.toString(QStringLiteral("yyyyMMdd")));
    const QString path = context_.alerts.chooseFileToSave(FileRequest::toSave(
        tr("Save the Service Report"), QDir::home().filePath(name), tr("PDF files (*.pdf);;All files (*)"), parent));
    return !path.isEmpty() && saveReportPdf(report, path);
}

bool ReportActions::saveReportPdf(const ServiceReport &report, const QString &path)
{
    QString error;
    ReportPrinting *printing = loadPrinting(&error);
    if (printing && printing->writePdf(report, path, &error)) {
        emit noticeGiven(tr("Saved the service report of %1 to %2.").arg(report.serial).arg(path));
        return true;
    }
    context_.alerts.show(tr("Halvorix - Service Report"), tr("The service report was not saved. %1").arg(error));
    return false;
}

void ReportActions::editShopDetails()
{
    ShopDialog dialog(readShopDetails(), window_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!writeShopDetails(dialog.details()))
        context_.alerts.show(tr("Halvorix - Report Settings"),
                           tr("The report settings could not be saved in %1.").arg(programSettingsFile()));
}
