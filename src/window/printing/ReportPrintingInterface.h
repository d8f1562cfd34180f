#pragma once
// What the window asks of the printing plugin (halvorix_printing.so, the one part that links
// Qt Print Support and the report's layout): the service report's print preview and its PDF.
// The window loads it when a report is first asked for, so the program starts without them.
#include "report/ServiceReport.h"

#include <QString>
#include <QtPlugin>
#include <functional>

class QWidget;

class ReportPrinting
{
public:
    virtual ~ReportPrinting() = default;
    // Opens the report's print preview over parent, window-modal and deleted when closed; its
    // tool bar's "Save PDF…" calls savePdf with the preview as the parent of what it asks.
    virtual QWidget *openPreview(const ServiceReport &report, QWidget *parent,
                                 const std::function<void(QWidget *preview)> &savePdf) = 0;
    // The report as a PDF file, written atomically; false with error set when it cannot be.
    virtual bool writePdf(const ServiceReport &report, const QString &path, QString *error) = 0;
};

#define HalvorixReportPrinting_iid "org.halvorix.ReportPrinting/1"
Q_DECLARE_INTERFACE(ReportPrinting, HalvorixReportPrinting_iid)
