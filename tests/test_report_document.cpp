// The service report on paper: the template filled without letting a field's text become markup
// or a mark of its own, the chart drawn from a story with gaps, and the PDF written whole or not
// at all.
#include "ReportChart.h"
#include "ReportDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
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

int seriesOf(int field)
{
    for (int s = 0; s < kStorySeriesCount; ++s)
        if (kStorySeries[s].field == field)
            return s;
    return -1;
}

// A story of one record holding the given fields' values.
AmpStory storyOf(const QList<QPair<int, int>> &values)
{
    StoryPoint point;
    point.time = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    for (const auto &[field, value] : values)
        point.values[std::size_t(seriesOf(field))] = value;
    return AmpStory{{point}, 0, false};
}

// Where a block's first line lies on paper: its page.
int pageOf(const QTextDocument &document, const QTextBlock &block)
{
    const QRectF rect = document.documentLayout()->blockBoundingRect(block);
    const qreal line = block.layout()->lineCount() > 0 ? block.layout()->lineAt(0).rect().center().y() : 0;
    return int((rect.top() + line) / document.pageSize().height());
}

int lastPageOf(const QTextDocument &document, const QTextBlock &block)
{
    return int((document.documentLayout()->blockBoundingRect(block).bottom() - 1) / document.pageSize().height());
}

AmpStory storyWithGap()
{
    AmpStory story;
    for (int day = 0; day < 3; ++day) {
        StoryPoint point;
        point.time = QDateTime(QDate(2026, 1, 1 + day), QTime(12, 0), Qt::UTC);
        point.values[0] = 30 + day;
        if (day != 1)
            point.values[seriesOf(FieldTotalHours)] = 1000 + day; // service hours missing from the middle record
        story.points.append(point);
    }
    return story;
}

} // namespace

Q_DECLARE_METATYPE(AmpStory)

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
        QVERIFY(reportChart(AmpStory{}, QSize(300, 100), 12).isNull());
        const QImage chart = reportChart(storyWithGap(), QSize(600, 200), 12);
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

    // Each line plots the record field it names: the hours line is the total service hours,
    // not the idle hours beside them in the story.
    void eachLinePlotsItsField_data()
    {
        QTest::addColumn<QString>("legend");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("hoursAxis");
        QTest::newRow("bias with audio, tube 1") << "Bias current with audio, tube 1" << int(FieldBiasAudio1) << false;
        QTest::newRow("bias with audio, tube 4") << "4" << int(FieldBiasAudio1 + 3) << false;
        QTest::newRow("idle bias, tube 1") << "Idle bias current, tube 1" << int(FieldBiasIdle1) << false;
        QTest::newRow("idle bias, tube 3") << "3" << int(FieldBiasIdle1 + 2) << false;
        QTest::newRow("service hours") << "Total service hours (right)" << int(FieldTotalHours) << true;
    }
    void eachLinePlotsItsField()
    {
        QFETCH(QString, legend);
        QFETCH(int, field);
        QFETCH(bool, hoursAxis);
        const auto lines = reportChartLines();
        const auto line = std::find_if(lines.begin(), lines.end(), [field](const ReportChartLine &l) { return l.field == field; });
        QVERIFY(line != lines.end());
        QCOMPARE(reportChartLegend(*line), legend);
        QCOMPARE(line->hoursAxis, hoursAxis);
        QCOMPARE(std::count_if(lines.begin(), lines.end(), [](const ReportChartLine &l) { return l.hoursAxis; }), 1);
        QVERIFY(seriesOf(line->field) >= 0);
    }

    // Each axis holds its largest value with room above it, so no line runs along the top edge.
    void axesHoldEveryPointWithRoomAbove_data()
    {
        QTest::addColumn<AmpStory>("story");
        QTest::addColumn<double>("mA");    // the largest current
        QTest::addColumn<double>("hours"); // the largest service hours
        QTest::newRow("1234 h, idle 568 h") << storyOf({{FieldTotalHours, 1234}, {FieldIdleHours, 568}, {FieldBiasAudio1, 30}})
                                            << 30.0 << 1234.0;
        QTest::newRow("a round largest value") << storyOf({{FieldTotalHours, 1000}, {FieldBiasIdle1 + 3, 40}}) << 40.0 << 1000.0;
        QTest::newRow("idle hours above the total") << storyOf({{FieldTotalHours, 10}, {FieldIdleHours, 9000}, {FieldBiasAudio1, 45}})
                                                    << 45.0 << 10.0;
        QTest::newRow("new module") << storyOf({{FieldTotalHours, 1}, {FieldBiasAudio1 + 2, 100}}) << 100.0 << 1.0;
    }
    void axesHoldEveryPointWithRoomAbove()
    {
        QFETCH(AmpStory, story);
        QFETCH(double, mA);
        QFETCH(double, hours);
        const ReportChartAxes axes = reportChartAxes(story);
        for (const auto &[axis, largest] : {std::pair{axes.mA, mA}, std::pair{axes.hours, hours}}) {
            QVERIFY2(axis.top >= largest * 1.1, qPrintable(QStringLiteral("%1 for %2").arg(axis.top).arg(largest)));
            QVERIFY2(axis.top <= largest * 2.5 + 1, qPrintable(QStringLiteral("%1 for %2").arg(axis.top).arg(largest)));
            QVERIFY(axis.step > 0 && axis.top / axis.step <= 5);
            QCOMPARE(std::fmod(axis.top, axis.step), 0.0);
        }
    }

    // Laid out on A4 however long the visit's part is: a heading stays with what it heads and
    // a history row stays on one page.
    void pagesBreakBetweenWholeParts()
    {
        bool moved = false;
        for (int changed = 0; changed <= 40; ++changed) {
            ServiceReport report = sample();
            report.historyHeader = {QStringLiteral("Time (UTC)"), QStringLiteral("Notes"),
                                    QStringLiteral("Bias current with audio (mA)"), QStringLiteral("Idle bias current (mA)"),
                                    QStringLiteral("Fault current minimum\u2013maximum (mA)"), QStringLiteral("Total service hours (h)"),
                                    QStringLiteral("Fault counter")};
            report.historyRows.clear();
            for (int row = 0; row < 20; ++row)
                report.historyRows.append({QStringLiteral("2026-12-%1 09:00:00").arg(row + 1, 2, 10, QLatin1Char('0')),
                                           QStringLiteral("notes of a visit, long enough for two lines ") + QString::number(row),
                                           QStringLiteral("35/30/30/30"), QStringLiteral("25/25/25/25"), QStringLiteral("10-100"),
                                           QString::number(1000 + row), QStringLiteral("1/0/2/0")});
            for (int c = 0; c < changed; ++c)
                report.changes.append({QStringLiteral("Setting %1").arg(c), QStringLiteral("1"), QStringLiteral("2")});
            const std::unique_ptr<QTextDocument> document = reportDocument(report);
            QBuffer buffer;
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QPdfWriter writer(&buffer);
            writer.setResolution(kReportResolution);
            writer.setPageLayout(reportPageLayout());
            const int pages = printReport(*document, writer);
            QCOMPARE(pages, document->pageCount());
            const QString tag = QStringLiteral("%1 changes").arg(changed);
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                if (block.blockFormat().headingLevel() > 0 && block.next().isValid()) {
                    QVERIFY2(pageOf(*document, block) == pageOf(*document, block.next()), qPrintable(tag + u' ' + block.text()));
                    moved |= block.blockFormat().pageBreakPolicy() == QTextFormat::PageBreak_AlwaysBefore;
                }
                if (QTextTable *table = QTextCursor(block).currentTable())
                    if (table->cellAt(block.position()).column() == 0) {
                        const int row = table->cellAt(block.position()).row();
                        const int page = pageOf(*document, block);
                        for (int column = 0; column < table->columns(); ++column) {
                            const QTextBlock cell = table->cellAt(row, column).firstCursorPosition().block();
                            QVERIFY2(pageOf(*document, cell) == page && lastPageOf(*document, cell) == page,
                                     qPrintable(tag + u' ' + cell.text()));
                        }
                    }
            }
        }
        QVERIFY(moved); // some length put a heading at a page's foot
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
