#include "ReportDocument.h"

#include "ReportChart.h"
#include "base/TextFile.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

// The template is compiled into this library; a static library's resources are registered by hand.
static void registerTemplate()
{
    Q_INIT_RESOURCE(report);
}

namespace {

const QUrl kChartUrl(QStringLiteral("chart:story"));
constexpr int kChartWidth = 480; // in the document's units, inside an A4 page's text width
constexpr int kChartHeight = 170;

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

QString historyRows(const ServiceReport &report)
{
    if (report.historyRows.isEmpty())
        return {};
    QString rows = QStringLiteral("<tr>");
    for (const QString &header : report.historyHeader)
        rows += cell(header, "th");
    rows += QStringLiteral("</tr>\n");
    for (const QStringList &row : report.historyRows) {
        rows += QStringLiteral("<tr>");
        for (const QString &field : row)
            rows += cell(field);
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
                              reportChart(report.story, QSize(kChartWidth, kChartHeight) * 3));
    document->setHtml(reportHtml(report));
    return document;
}

void printReport(QTextDocument &document, QPagedPaintDevice &device)
{
    document.print(&device);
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
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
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
