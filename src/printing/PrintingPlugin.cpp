// The plugin's entry: the service report's print preview and PDF, on the report's layout.
#include "ReportDocument.h"
#include "printing/ReportPrintingInterface.h"

#include <QObject>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>
#include <memory>

class PrintingPlugin : public QObject, public ReportPrinting
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HalvorixReportPrinting_iid)
    Q_INTERFACES(ReportPrinting)
public:
    QWidget *openPreview(const ServiceReport &report, QWidget *parent,
                         const std::function<void(QWidget *)> &savePdf) override
    {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setResolution(kReportResolution);
        printer->setPageLayout(reportPageLayout());
        printer->setDocName(tr("Service report %1").arg(report.serial));
        std::shared_ptr<QTextDocument> document = reportDocument(report);
        auto *preview = new QPrintPreviewDialog(printer.get(), parent);
        preview->setObjectName(QStringLiteral("serviceReportPreview"));
        preview->setWindowTitle(tr("Service Report - %1").arg(report.serial));
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->setWindowModality(Qt::WindowModal);
        // The connection keeps the printer and the document as long as the dialog lives.
        connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                [printer, document](QPrinter *device) { printReport(*document, *device); });
        if (auto *bar = preview->findChild<QToolBar *>()) {
            bar->addSeparator();
            QAction *save = bar->addAction(tr("Save PDF…"));
            save->setObjectName(QStringLiteral("actionSaveReportPdf"));
            connect(save, &QAction::triggered, preview, [preview, savePdf] { savePdf(preview); });
        }
        preview->show();
        return preview;
    }

    bool writePdf(const ServiceReport &report, const QString &path, QString *error) override
    {
        return writeReportPdf(report, path, error);
    }
};

#include "PrintingPlugin.moc"
