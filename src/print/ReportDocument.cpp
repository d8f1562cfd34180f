#include "ReportDocument.h"

#include "ReportChart.h"
#include "base/TextFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

// The template is compiled into this library; a static library's resources are registered by hand.
static void registerTemplate()
{
    Q_INIT_RESOURCE(report);
}

namespace {

const QUrl kChartUrl(QStringLiteral("chart:story"));
constexpr int kChartWidth = 640; // in CSS pixels (1/96 inch), inside an A4 page's text width
constexpr int kChartHeight = 250;
constexpr int kChartScale = 4;   // the image's pixels per CSS pixel: 384 dpi on paper
constexpr int kChartFontPixels = kChartScale * 8 * 96 / 72; // 8 pt
constexpr int kHistoryCellChars = 40; // a longer history cell is cut, so each row is one line

QString escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br/>"));
}

QString cell(const QString &text, const char *tag = "td", const char *attributes = "")
{
    return QStringLiteral("<%1%2>%3</%1>").arg(QLatin1StringView(tag), QLatin1StringView(attributes), escaped(text));
}

QString lineRows(const QList<ReportLine> &lines)
{
    QString rows;
    for (const ReportLine &line : lines)
        rows += QStringLiteral("<tr>") + cell(line.name) + cell(line.value, "td", " class=\"value\"") + QStringLiteral("</tr>\n");
    return rows;
}

QString changeRows(const QList<ReportChange> &changes)
{
    if (changes.isEmpty())
        return {};
    QString rows = QStringLiteral("<tr>") + cell(QStringLiteral("Setting"), "th") + cell(QStringLiteral("Before"), "th")
                   + cell(QStringLiteral("Now"), "th") + QStringLiteral("</tr>\n");
    for (const ReportChange &change : changes)
        rows += QStringLiteral("<tr>") + cell(change.name) + cell(change.before, "td", " class=\"value\"")
                + cell(change.after, "td", " class=\"value\"") + QStringLiteral("</tr>\n");
    return rows;
}

// One line of text per record: a page break falls between two records, never inside one
// (a row of several lines can be split between pages). The header row repeats on each page.
QString historyRows(const ServiceReport &report)
{
    if (report.historyRows.isEmpty())
        return {};
    QString rows = QStringLiteral("<thead><tr>");
    for (const QString &header : report.historyHeader)
        rows += cell(header, "th");
    rows += QStringLiteral("</tr></thead>\n");
    for (const QStringList &row : report.historyRows) {
        rows += QStringLiteral("<tr>");
        for (const QString &field : row)
            rows += cell(field.size() > kHistoryCellChars ? field.left(kHistoryCellChars - 1) + u'\u2026' : field, "td",
                         " style=\"white-space: nowrap\"");
        rows += QStringLiteral("</tr>\n");
    }
    return rows;
}

QString historyNote(const ServiceReport &report)
{
    if (report.historyRows.isEmpty())
        return QStringLiteral("The history holds no record of this serial number.");
    if (report.historyLeftOut > 0)
        return QStringLiteral("The newest %1 records; %2 older ones are not shown.")
            .arg(report.historyRows.size())
            .arg(report.historyLeftOut);
    return {};
}

// The marks of the template and what fills them: plain fields are escaped here, the *_rows and
// the chart are HTML already.
QHash<QString, QString> marks(const ServiceReport &report)
{
    const auto orNone = [](const QString &text, const char *none) {
        return text.isEmpty() ? QString::fromLatin1(none) : text;
    };
    QHash<QString, QString> m{
        {"shop_name", escaped(report.shop.name)},
        {"shop_address", escaped(report.shop.address)},
        {"technician_line",
         report.shop.technician.isEmpty() ? QString() : escaped(QStringLiteral("Technician: %1").arg(report.shop.technician))},
        {"date", escaped(report.madeAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")))},
        {"amp_name", escaped(orNone(report.ampName, "Amplifier without a name"))},
        {"serial", escaped(QString::number(report.serial))},
        {"version", escaped(report.version ? QString::number(*report.version) : QStringLiteral("unknown"))},
        {"settings_rows", lineRows(report.settings)},
        {"settings_note", report.settings.isEmpty()
                              ? escaped(QStringLiteral("No image of this module is kept: its settings and counters are "
                                                       "not known."))
                              : QString()},
        {"tube_type_rows", lineRows(report.tubeTypes)},
        {"tube_types_note", report.tubeTypes.isEmpty() ? escaped(QStringLiteral("No tube types were recorded.")) : QString()},
        {"counter_rows", lineRows(report.counters)},
        {"verification", escaped(report.verification)},
        {"last_write", report.lastWrite.isEmpty() ? QString() : escaped(QStringLiteral("Written: %1").arg(report.lastWrite))},
        {"changes_note", escaped(report.changesNote)},
        {"change_rows", changeRows(report.changes)},
        {"notes", escaped(orNone(report.notes, "None."))},
        {"chart", report.story.points.isEmpty()
                      ? escaped(QStringLiteral("No history to chart."))
                      : QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\"/>")
                            .arg(kChartUrl.toString())
                            .arg(kChartWidth)
                            .arg(kChartHeight)},
        {"history_rows", historyRows(report)},
        {"history_note", escaped(historyNote(report))},
    };
    return m;
}

QString templateText()
{
    registerTemplate();
    QFile file(QStringLiteral(":/report/service-report.html"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

QString reportHtml(const ServiceReport &report)
{
    // One pass over the template, so a field holding "{{...}}" stays as it is.
    static const QRegularExpression mark(QStringLiteral("\\{\\{([a-z_]+)\\}\\}"));
    const QString text = templateText();
    const QHash<QString, QString> values = marks(report);
    QString out;
    qsizetype from = 0;
    for (auto it = mark.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += values.value(match.captured(1));
        from = match.capturedEnd();
    }
    return out += QStringView(text).mid(from);
}

std::unique_ptr<QTextDocument> reportDocument(const ServiceReport &report)
{
    auto document = std::make_unique<QTextDocument>();
    if (!report.story.points.isEmpty())
        document->addResource(QTextDocument::ImageResource, kChartUrl,
                              reportChart(report.story, QSize(kChartWidth, kChartHeight) * kChartScale, kChartFontPixels));
    document->setHtml(reportHtml(report));
    return document;
}

QPageLayout reportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
}

namespace {

// The page of a point of the paginated document.
int pageAt(const QTextDocument &document, qreal y)
{
    return int(y / document.pageSize().height());
}

// Where a block's first line lies, in the document.
qreal firstLineY(const QTextDocument &document, const QTextBlock &block)
{
    const QRectF rect = document.documentLayout()->blockBoundingRect(block);
    const QTextLayout *text = block.layout();
    return rect.top() + (text && text->lineCount() > 0 ? text->lineAt(0).rect().center().y() : 0);
}

// A heading at a page's foot, with what it heads on the next page, starts that page instead.
// The layout follows each change, so the headings after a moved one are looked at where they
// now are.
void keepHeadingsWithNext(QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.headingLevel() == 0 || !block.next().isValid())
            continue;
        if (pageAt(document, firstLineY(document, block)) == pageAt(document, firstLineY(document, block.next())))
            continue;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(block).setBlockFormat(format);
    }
}

// Lays the document out in pages of the device itself, each page's foot left for its number,
// so a preview and a PDF of the same page layout break where the paper does.
void layOutInPages(QTextDocument &document, QPagedPaintDevice &device, qreal foot)
{
    document.documentLayout()->setPaintDevice(&device);
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setMargin(0); // the page layout's margins are the paper's
    document.rootFrame()->setFrameFormat(root);
    // A heading moved by an earlier layout (another page size) may not need it now.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.headingLevel() > 0 && format.pageBreakPolicy() != QTextFormat::PageBreak_Auto) {
            format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
            QTextCursor(block).setBlockFormat(format);
        }
    }
    document.setPageSize(QSizeF(device.width(), device.height() - foot));
    keepHeadingsWithNext(document);
}

} // namespace

int printReport(QTextDocument &document, QPagedPaintDevice &device)
{
    QFont footFont(QStringLiteral("DejaVu Sans"));
    footFont.setPointSizeF(7.5);
    const QFontMetricsF footMetrics(footFont, &device);
    layOutInPages(document, device, footMetrics.height() * 2);

    const QSizeF page = document.pageSize();
    const int pages = document.pageCount();
    QPainter painter(&device);
    for (int n = 0; n < pages; ++n) {
        if (n > 0)
            device.newPage();
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(QPointF(0, n * page.height()), page);
        painter.save();
        painter.translate(0, -context.clip.top());
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(footFont);
        painter.drawText(QRectF(0, device.height() - footMetrics.height(), device.width(), footMetrics.height()),
                         Qt::AlignRight, QStringLiteral("Page %1 of %2").arg(n + 1).arg(pages));
    }
    return pages;
}

bool writeReportPdf(const ServiceReport &report, const QString &path, QString *error)
{
    // Into memory first: QPdfWriter says nothing of a file it could not write.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Service report, serial number %1").arg(report.serial));
        writer.setCreator(QStringLiteral("Halvorix"));
        writer.setResolution(kReportResolution);
        writer.setPageLayout(reportPageLayout());
        const std::unique_ptr<QTextDocument> document = reportDocument(report);
        printReport(*document, writer);
    }
    if (buffer.data().isEmpty()) {
        if (error)
            *error = QStringLiteral("The report could not be laid out.");
        return false;
    }
    QString reason;
    if (writeFileAtomically(path, buffer.data(), &reason))
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
    return false;
}
