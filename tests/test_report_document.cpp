// The service report on paper: the template filled without letting a field's text become markup
// or a mark of its own, the chart drawn from a story with gaps, and the PDF written whole or not
// at all.
#include "ReportChart.h"
#include "ReportDocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

ServiceReport sample()
{
    ServiceReport r;
    r.shop = {QStringLiteral("Valve & Co"), QStringLiteral("1 Main St\nTown"), QStringLiteral("Ann")};
    r.madeAt = QDateTime(QDate(2026, 12, 24), QTime(10, 30));
    r.ampName = QStringLiteral("<b>Bench</b> {{serial}}");
    r.serial = 12345;
    r.version = 3;
    r.settings = {{QStringLiteral("Fault time"), QStringLiteral("1 s")}};
    r.notes = QStringLiteral("retubed <all> four");
    r.historyHeader = {QStringLiteral("Time (UTC)"), QStringLiteral("Notes")};
    r.historyRows = {{QStringLiteral("2026-12-24 09:00:00"), QStringLiteral("a|b")}};
    return r;
}

AmpStory storyWithGap()
{
    AmpStory story;
    for (int day = 0; day < 3; ++day) {
        StoryPoint point;
        point.time = QDateTime(QDate(2026, 1, 1 + day), QTime(12, 0), Qt::UTC);
        point.values[0] = 30 + day;
        if (day != 1)
            point.values[10] = 1000 + day; // service hours missing from the middle record
        story.points.append(point);
    }
    return story;
}

} // namespace

class TestReportDocument : public QObject
{
    Q_OBJECT
private slots:
    void fieldsAreTextNeverMarkup()
    {
        const QString html = reportHtml(sample());
        // Every mark of the template filled; the only braces left are the name's own, escaped.
        QCOMPARE(html.count(QStringLiteral("{{")), 1);
        QVERIFY(html.contains(QStringLiteral("&lt;b&gt;Bench&lt;/b&gt; {{serial}}")));
        const std::unique_ptr<QTextDocument> document = reportDocument(sample());
        const QString text = document->toPlainText();
        // The name reads as typed; its "{{serial}}" is not replaced by the serial number.
        QVERIFY2(text.contains(QStringLiteral("<b>Bench</b> {{serial}}")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("retubed <all> four")));
        QVERIFY(text.contains(QStringLiteral("Valve & Co")));
        QVERIFY(text.contains(QStringLiteral("Town")));
        QVERIFY(text.contains(QStringLiteral("a|b")));
        QVERIFY(text.contains(QStringLiteral("Technician: Ann")));
        QVERIFY(text.contains(QStringLiteral("No tube types were recorded.")));
        QVERIFY(text.contains(QStringLiteral("No history to chart.")));
    }

    void chartIsDrawnFromAStoryWithGaps()
    {
        QVERIFY(reportChart(AmpStory{}, QSize(300, 100)).isNull());
        const QImage chart = reportChart(storyWithGap(), QSize(600, 200));
        QCOMPARE(chart.size(), QSize(600, 200));
        // Something besides the white background was drawn.
        int drawn = 0;
        for (int y = 0; y < chart.height(); y += 4)
            for (int x = 0; x < chart.width(); x += 4)
                drawn += chart.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY(drawn > 50);

        ServiceReport withChart = sample();
        withChart.story = storyWithGap();
        const std::unique_ptr<QTextDocument> document = reportDocument(withChart);
        QVERIFY(!document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart:story"))).isNull());
    }

    void pdfIsWrittenWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.pdf"));
        QString error;
        QVERIFY(writeReportPdf(sample(), path, &error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF"));

        const QString missing = dir.filePath(QStringLiteral("no/folder/r.pdf"));
        QVERIFY(!writeReportPdf(sample(), missing, &error));
        QVERIFY2(error.contains(missing), qPrintable(error));
        QVERIFY(!QFile::exists(missing));

        // A link in the report's place is replaced; the file it pointed at keeps its text.
        const QString target = dir.filePath(QStringLiteral("other.txt"));
        const QString linked = dir.filePath(QStringLiteral("linked.pdf"));
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("kept") == 4);
        other.close();
        QVERIFY(QFile::link(target, linked));
        QVERIFY2(writeReportPdf(sample(), linked, &error), qPrintable(error));
        QVERIFY(!QFileInfo(linked).isSymLink());
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("kept"));
    }
};

QTEST_MAIN(TestReportDocument)
#include "test_report_document.moc"
