// The plugin's entry: the service report's print preview and PDF, on the report's layout.
#include "ReportDocument.h"
#include "printing/ReportPrintingInterface.h"

#include <QObject>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QScreen>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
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
            // First in the tool bar, so a narrow preview hides the zoom and page buttons in the
            // bar's overflow before it hides this one.
            QAction *first = bar->actions().value(0);
            auto *save = new QAction(tr("Save PDF…"), bar);
            save->setObjectName(QStringLiteral("actionSaveReportPdf"));
            bar->insertAction(first, save);
            bar->insertSeparator(first);
            connect(save, &QAction::triggered, preview, [preview, savePdf] { savePdf(preview); });
            // Wide enough for the whole bar where the screen has the room.
            const QRect screen = (parent ? parent->screen() : preview->screen())->availableGeometry();
            preview->resize(std::min(std::max(preview->width(), bar->sizeHint().width() + 24), screen.width()),
                            std::min(std::max(preview->height(), screen.height() * 9 / 10), screen.height()));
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
