#pragma once
// The service report laid out for paper: the program's own HTML template
// (resources/report/service-report.html) filled with the report's fields, the chart of the
// amplifier's bias and hours drawn into it, printed to a PDF or to any paged device (a printer).
#include "report/ServiceReport.h"

#include <QPageLayout>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;

// The template with every mark filled; each field HTML-escaped.
QString reportHtml(const ServiceReport &report);

// The document to print, the chart image among its resources.
std::unique_ptr<QTextDocument> reportDocument(const ServiceReport &report);

// The report's paper: A4, portrait, its margins; and the resolution it is laid out at, which
// the preview's printer and the PDF share so that both break their pages alike.
QPageLayout reportPageLayout();
inline constexpr int kReportResolution = 1200;

// Prints the document onto the device (a PDF writer or a printer) in the device's page layout,
// each page numbered; returns the number of pages.
int printReport(QTextDocument &document, QPagedPaintDevice &device);

// The report as a PDF file, written atomically; false with error set when it cannot be written.
bool writeReportPdf(const ServiceReport &report, const QString &path, QString *error);
