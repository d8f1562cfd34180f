#pragma once
// The service report in the window: File > Service Report… makes the report of the module as
// read (on the device page) or of the serial number chosen on the history page, and previews it
// to print or save as PDF; Settings > Report… takes the shop's details every report carries.
#include "report/ServiceReport.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class HistoryPage;
struct PageContext;
class MainWindow;
class QPluginLoader;
class ReportPrinting;

class ReportActions : public QObject
{
    Q_OBJECT
public:
    // Adds the menu items; the report is of the history page's device or record while it shows.
    ReportActions(PageContext &context, HistoryPage &history, QObject *parent);

    // The serial number the report is for now: the history page's chosen device or selected
    // record while it shows, the module as read otherwise; none when there is neither.
    std::optional<int> reportSerial() const;
    // The report of that serial number as the session and the files know it now.
    std::optional<ServiceReport> currentReport() const;

    // File > Service Report…: the preview, window-modal; it returns at once.
    void showReport();
    // Writes the report as PDF; the outcome goes to the message field (or an alert on failure).
    bool saveReportPdf(const ServiceReport &report, const QString &path);
    // The preview's Save: asks for the file (the report's name in the home folder), then writes
    // it; false when cancelled or not written.
    bool askAndSavePdf(const ServiceReport &report, QWidget *parent = nullptr);
    // Settings > Report…: the shop's name and address and the technician's name.
    void editShopDetails();

    ~ReportActions() override;

signals:
    // A report saved, for the status bar.
    void noticeGiven(const QString &text);

private:
    // The printing plugin (Qt Print Support), loaded on first use; null with the reason.
    ReportPrinting *loadPrinting(QString *error);

    PageContext &context_;
    HistoryPage &history_;
    MainWindow *window_;
    std::unique_ptr<QPluginLoader> printingLoader_;
};
