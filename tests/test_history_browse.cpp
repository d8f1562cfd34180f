// Walking the whole history: the device list, a device's records and story, and the CSV export,
// on a small history with several devices and short, damaged and odd lines among them.
#include "history/HistoryBrowse.h"
#include "history/HistoryCsv.h"
#include "history/HistoryFile.h"
#include "history/HistoryIndex.h"
#include "history/HistoryListing.h"
#include "history/RecordFields.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// Makes a line of 24 fields: five up to the note, twelve settings starting with bias1, and seven
// counters. Nothing is escaped, so a bar in the name would shift the fields behind it.
QByteArray rec(const char *time, int serial, const QByteArray &name, const QByteArray &bias1 = "40",
               const QByteArray &counters = "0|0|0|0|0|0|0", const QByteArray &end = "\n")
{
    return QByteArray(time) + " +0000|" + QByteArray::number(serial) + "|3|" + name + "|note|" + bias1
           + "|41|42|43|21|22|23|24|10|100|1|50|" + counters + end;
}

// Newest first, as the program writes it; the comment is each line's number.
QByteArray fixture()
{
    // The byte-order mark stands right before the first date and must not be taken as part of it.
    // This is the one line that ends in CRLF.
    return "\xEF\xBB\xBF" + rec("2024-03-01 10:00:00", 555, "Studio amp", "44", "120|80|40|1|0|0|2", "\r\n") // 0
           + rec("2024-02-01 10:00:00", 777, "Bass rig")                                                     // 1
           + "2024-01-20 09:00:00 +0000|555|3\n"                                // 2: three fields
           + rec("2024-01-15 10:00:00", 555, "Old name", "4x")                  // 3: T1 unreadable, no counters
           + "garbage line without bars\n"                                      // 4
           + rec("not a time at all!!", 555, "Bad time")                        // 5
           + rec("2023-12-01 10:00:00", 555, "Older", "38", "100|70|30|0|0|0|1") // 6
           + rec("2023-11-01 10:00:00", 888, "Practice amp, \"combo\"")         // 7
           + rec("2023-10-01 10:00:00", 777, "")                                // 8
           + "\n" + rec("2023-09-01 10:00:00", 999, "Never counted");           // after an empty line
}

QByteArray many(int count, int serial)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += rec("2024-05-06 07:08:09", serial, "Amp " + QByteArray::number(i));
    return text;
}

// Turns a record field into its index in kStorySeries, the form storyRuns takes; -1 if the field
// has no series.
int seriesOf(int field)
{
    for (int s = 0; s < kStorySeriesCount; ++s)
        if (kStorySeries[s].field == field)
            return s;
    return -1;
}

// An RFC 4180 reader, independent of the writer, to read the export back.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Commas and line ends inside quotes are plain text, so this state is tested before any
        // separator.
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            // std::exchange hands the field over and leaves it empty for the next one.
            row.append(std::exchange(field, {}));
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // Only CRLF ends a row. Text after the last CRLF is dropped, so an export without its
            // final line end comes back one row short.
            row.append(std::exchange(field, {}));
            rows.append(std::exchange(row, {}));
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// A temporary folder with a history file in it and a path for the export, removed with the object.
// dir must stay the first member, because the two paths are built from it in order of declaration.
struct Files {
    QTemporaryDir dir;
    QString history = dir.filePath(QStringLiteral("halvorix.txt"));
    QString csv = dir.filePath(QStringLiteral("out.csv"));
    explicit Files(const QByteArray &text)
    {
        QFile file(history);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    QList<QStringList> csvRows() const
    {
        QFile file(csv);
        // An export that cannot be opened gives no rows at all, whereas one with just a header
        // gives one row.
        return file.open(QIODevice::ReadOnly) ? parseCsv(QString::fromUtf8(file.readAll())) : QList<QStringList>();
    }
};

// What the history page shows of a browse: compared field by field, as QCOMPARE prints them.
void compareBrowse(const HistoryBrowse &got, const HistoryBrowse &walked)
{
    QCOMPARE(got.devices, walked.devices);
    QCOMPARE(got.devicesFull, walked.devicesFull);
    QCOMPARE(got.rows.entries, walked.rows.entries);
    QCOMPARE(got.rows.lines, walked.rows.lines);
    QCOMPARE(got.summary.status, walked.summary.status);
    QCOMPARE(got.summary.lines, walked.summary.lines);
    QCOMPARE(got.story.skipped, walked.story.skipped);
    QCOMPARE(got.story.truncated, walked.story.truncated);
    QCOMPARE(got.story.points.size(), walked.story.points.size());
    for (qsizetype i = 0; i < got.story.points.size(); ++i) {
        QCOMPARE(got.story.points[i].line, walked.story.points[i].line);
        QCOMPARE(got.story.points[i].values, walked.story.points[i].values);
    }
}

QStringList headerRow()
{
    QStringList labels;
    for (const RecordFieldInfo &field : kRecordFields)
        labels.append(recordFieldLabel(field.index));
    return labels;
}

} // namespace

class TestHistoryBrowse : public QObject
{
    Q_OBJECT

private slots:
    void devicesAreEachSerialOnceWithTheNewestName()
    {
        const QByteArray text = fixture();
        MemorySource source(text);
        const HistoryBrowse browse = browseHistory(source, {}, QStringLiteral("888"));
        const QList<DeviceEntry> expected{{"888", "Practice amp, \"combo\""}, {"555", "Studio amp"}, {"777", "Bass rig"}};
        QCOMPARE(browse.devices, expected);
        QVERIFY(browse.summary.ok());
        QCOMPARE(browse.summary.lines, 9); // the walk ends at the empty line, as the list does
        QVERIFY(browse.rows.entries.isEmpty());

        MemorySource again(text);
        // A preferred serial that the history lacks adds no entry, and the file's order stands.
        QCOMPARE(browseHistory(again, {}, QStringLiteral("12345")).devices.first().serial, QStringLiteral("555"));
    }

    // A device's rows are its records, newest first, each with the line restore reads it from.
    void rowsMapToTheLinesRestoreReads()
    {
        const QByteArray text = fixture();
        MemorySource source(text);
        const HistoryBrowse browse = browseHistory(source, QStringLiteral("555"), {});
        QCOMPARE(browse.rows.lines, (QList<int>{0, 2, 3, 5, 6}));
        QCOMPARE(browse.rows.entries.size(), 5);
        QVERIFY2(browse.rows.entries[0].startsWith(QStringLiteral("000. 2024-03-01 10:00:00 ID:(555) Amp:(Studio amp)")),
                 qPrintable(browse.rows.entries[0]));
        QVERIFY(browse.rows.entries[1].startsWith(QStringLiteral("001. 2024-01-20 09:00:00 ID:(555) Amp:()")));
        for (qsizetype row = 0; row < browse.rows.lines.size(); ++row) {
            MemorySource file(text);
            const auto restored = restoreFields(file, browse.rows.lines[row]);
            if (row == 1) {
                QVERIFY(!restored); // three fields: listed, not restorable
                continue;
            }
            QVERIFY(restored);
            QCOMPARE(restored->value(FieldSerial), QStringLiteral("555"));
            QVERIFY(browse.rows.entries[row].contains(restored->value(FieldAmpName)));
        }
    }

    void rowsStopAt300ButTheStoryGoesOn()
    {
        const QByteArray text = many(305, 42) + many(2, 43);
        MemorySource source(text);
        const HistoryBrowse browse = browseHistory(source, QStringLiteral("42"), {});
        QCOMPARE(browse.rows.lines.size(), 300);
        QCOMPARE(browse.rows.lines.last(), 299);
        QVERIFY(browse.rows.entries.last().startsWith(QStringLiteral("299. ")));
        QCOMPARE(browse.story.points.size(), 305);
        QCOMPARE(browse.devices.size(), 2);
    }

    // Bias, limits and counters over time, oldest first; what a record lacks is a gap.
    void storyLeavesGapsAndCountsWhatItSkipped()
    {
        const QByteArray text = fixture();
        MemorySource source(text);
        const AmpStory story = browseHistory(source, QStringLiteral("555"), {}).story;
        QCOMPARE(story.skipped, 2); // line 2 (no values) and line 5 (no time)
        QCOMPARE(story.points.size(), 3);
        QCOMPARE(story.points[0].line, 6);
        QCOMPARE(story.points[2].line, 0);
        QCOMPARE(story.points[0].time, QDateTime(QDate(2023, 12, 1), QTime(10, 0), QTimeZone::utc()));

        // Gives the sizes of a series' unbroken stretches. A record without the value splits them,
        // so a gap at the middle one of the three points gives 1 and 1.
        const auto runs = [&](int field) {
            QList<int> sizes;
            for (const QList<QPointF> &run : storyRuns(story, seriesOf(field)))
                sizes.append(int(run.size()));
            return sizes;
        };
        QCOMPARE(runs(FieldBiasAudio1 + 1), QList<int>{3});           // every record holds it
        QCOMPARE(runs(FieldBiasAudio1), (QList<int>{1, 1}));           // "4x" is a gap, not 0
        QCOMPARE(runs(FieldTotalHours), (QList<int>{1, 1}));           // all-zero counters are a gap
        QCOMPARE(runs(FieldFaultCount1 + 3), (QList<int>{1, 1}));      // the CRLF line's last field reads
        QCOMPARE(storyRuns(story, seriesOf(FieldTotalHours)).last().first().y(), 120.0);
        QCOMPARE(storyRuns(story, seriesOf(FieldFaultCount1 + 3)).last().first().y(), 2.0);
        QCOMPARE(storyRuns(story, seriesOf(FieldFaultCurrentMax)).first().first().y(), 100.0);
    }

    // A file that is not UTF-8 after line 300 is walked up to the fault, never past it.
    void notUtf8AfterLine300()
    {
        const QByteArray text = many(302, 7) + "2024-05-06 07:08:09 +0000|7|3|\xC3\x28|n\n" + many(5, 8);
        MemorySource source(text);
        const HistoryBrowse browse = browseHistory(source, QStringLiteral("7"), {});
        QCOMPARE(browse.summary.status, ReadStatus::NotUtf8);
        QCOMPARE(browse.summary.lines, 302);
        QCOMPARE(browse.story.points.size(), 302);
        QCOMPARE(browse.devices.size(), 1);
        QVERIFY(scanProblemText(browse.summary).contains(QStringLiteral("past line 302")));

        Files files(text);
        const CsvExport done = exportHistoryCsv(files.history, files.csv);
        QVERIFY(done.ok()); // exported as far as it goes
        QCOMPARE(done.written, 302);
        // ok() holds although reading stopped early, so a caller must look at the summary to learn
        // that the export is partial.
        QCOMPARE(done.summary.status, ReadStatus::NotUtf8);
        QCOMPARE(files.csvRows().size(), 303);
    }

    void tenMegabyteLineIsCutNotReadWhole()
    {
        const QByteArray huge = rec("2024-05-06 07:08:09", 9, "Huge").replace("|note|", "|" + QByteArray(10 << 20, 'n') + "|");
        const QByteArray text = huge + rec("2024-05-05 07:08:09", 9, "After");
        MemorySource source(text);
        const HistoryBrowse browse = browseHistory(source, QStringLiteral("9"), {});
        QCOMPARE(browse.rows.lines, (QList<int>{0, 1}));
        QVERIFY(browse.rows.entries[0].size() < kMaxKeptLineBytes + 1000);
        QCOMPARE(browse.devices, (QList<DeviceEntry>{{"9", "Huge"}}));

        Files files(text);
        const CsvExport done = exportHistoryCsv(files.history, files.csv, QStringLiteral("9"));
        QCOMPARE(done.written, 1);
        QCOMPARE(done.skipped, 1);
        QCOMPARE(files.csvRows().value(1).value(FieldAmpName), QStringLiteral("After"));
        // The record left out is named, so the export never drops one without a word.
        QCOMPARE(skippedLinesText(done), QStringLiteral("Left out: line 1 (longer than 256 KB)."));
    }

    // The kept index answers as a walk of the whole file does, the first time (when it is made),
    // from the index, and after the file changed under it; a row's fields too.
    void indexAnswersAsTheWalk_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("serial");
        const QByteArray longLine = rec("2024-05-06 07:08:09", 555, "Long").replace("|note|", "|" + QByteArray(300 << 10, 'n') + "|");
        for (const char *serial : {"", "555", "777", "888", "999", "4242", "0555", "Studio amp"})
            QTest::addRow("fixture, device \"%s\"", serial) << fixture() << QString::fromLatin1(serial);
        QTest::newRow("a story longer than it keeps") << many(kMaxStoryRecords + 3, 7) + many(2, 8) << "7";
        QTest::newRow("a line past the kept length") << longLine + fixture().mid(3) << "555";
        QTest::newRow("not UTF-8 part way") << many(5, 7) + "2024-05-06 07:08:09 +0000|7|3|\xC3\x28|n\n" + many(5, 7) << "7";
    }
    void indexAnswersAsTheWalk()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, serial);
        Files files(text);
        HistoryIndexCache cache;
        const QString connected = QStringLiteral("888");
        for (int pass = 0; pass < 2; ++pass) {
            compareBrowse(cache.browse(files.history, serial, connected),
                          browseHistoryFile(files.history, serial, connected));
            for (int line = 0; line < 12; ++line)
                QCOMPARE(cache.lineFields(files.history, line), historyLineFields(files.history, line));
        }
        // Another bench adds a record: every line moves down one, and a new device comes first.
        QFile file(files.history);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(rec("2024-06-01 10:00:00", 777, "Renamed") + text);
        file.close();
        compareBrowse(cache.browse(files.history, serial, connected), browseHistoryFile(files.history, serial, connected));
        QCOMPARE(cache.lineFields(files.history, 1), historyLineFields(files.history, 1));
    }

    void csvQuoting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "Studio amp" << "Studio amp";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comma") << "a,b" << "\"a,b\"";
        // Each inner quote is doubled and two go round the field, so its 8 characters become 12.
        QTest::newRow("quotes") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "one\ntwo" << "\"one\ntwo\"";
        QTest::newRow("carriage return") << "one\rtwo" << "\"one\rtwo\"";
        QTest::newRow("blanks kept") << " x " << " x ";
    }
    void csvQuoting()
    {
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(csvField(field), written);
        // The second copy tests the comma and that quoting ended with the first field. parseCsv
        // returns the row only if csvRow closes it with CRLF.
        QCOMPARE(parseCsv(QString::fromUtf8(csvRow({field, field}))), (QList<QStringList>{{field, field}}));
    }

    // The whole file or one device's records, with the header row; what cannot be a record is
    // left out and counted.
    void exportWritesReadableRecords_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<int>("skipped");
        QTest::newRow("whole file") << "" << QList<int>{0, 1, 3, 5, 6, 7, 8} << 2;
        QTest::newRow("one device") << "555" << QList<int>{0, 3, 5, 6} << 1;
        // Finding no record is not a failure; the file then holds the header alone.
        QTest::newRow("a device without records") << "4242" << QList<int>{} << 0;
    }
    void exportWritesReadableRecords()
    {
        QFETCH(QString, serial);
        QFETCH(QList<int>, lines);
        QFETCH(int, skipped);
        const QByteArray text = fixture();
        Files files(text);
        const CsvExport done = exportHistoryCsv(files.history, files.csv, serial);
        QVERIFY2(done.ok(), qPrintable(done.error));
        QVERIFY(done.summary.ok());
        QCOMPARE(done.written, lines.size());
        QCOMPARE(done.skipped, skipped);

        const QList<QStringList> rows = files.csvRows();
        QCOMPARE(rows.size(), lines.size() + 1);
        QCOMPARE(rows[0], headerRow());
        // mid(3) drops the byte-order mark, so that the first date compares equal. The index in
        // this list is the line number in the file.
        QList<QByteArray> source = text.mid(3).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = source[lines[i]];
            if (line.endsWith('\r'))
                line.chop(1);
            // Fields must come through as they stood, even 4x and the unreadable time.
            QCOMPARE(rows[i + 1], QString::fromUtf8(line).split(u'|'));
        }
    }

    // A record's row is the one csvRow makes of its fields, whatever byte a field holds and
    // wherever in the line it falls: the export takes most lines sixteen bytes at a time.
    void exportRowsAreCsvRowsOfTheFields()
    {
        QByteArray text;
        QByteArray expected;
        int records = 0;
        for (const char *odd : {"", "a", ",", "\"", "\r", "=", "+", "-", "@", "\t", "\xc3\xa9", "|"}) {
            for (int at = 0; at < 40; ++at) {
                // `odd` ends field 3 and opens field 4, both moving one byte on with each line.
                const QByteArray line = rec("2024-05-06 07:08:09", at, QByteArray(at, 'a') + odd + "|" + odd + "b")
                                            .replace("|note|", "|");
                const QByteArray shortLine = QByteArray(line).replace("|3|", "|"); // 23 fields
                text += line + shortLine;
                const QStringList fields = QString::fromUtf8(line.chopped(1)).split(u'|');
                if (fields.size() != kRecordFieldCount)
                    continue;
                expected += csvRow(QList<QStringView>(fields.begin(), fields.end()));
                ++records;
            }
        }
        MemorySource source(text);
        QByteArray written;
        const CsvExport done = writeHistoryCsv(source, [&written](QByteArrayView bytes) {
            written += bytes;
            return true;
        });
        QCOMPARE(done.written, records);
        QCOMPARE(done.skipped, 12 * 40 + 40); // the short lines, and those where `odd` is a "|"
        QCOMPARE(written.sliced(written.indexOf("\r\n") + 2), expected);
    }

    void exportThatCannotReadOrWritePutsNothingInPlace()
    {
        // The constructor creates the file, so it has to be removed again. The braces matter: with
        // QByteArray() the line would declare a function.
        Files missing(QByteArray{});
        QVERIFY(QFile::remove(missing.history));
        CsvExport done = exportHistoryCsv(missing.history, missing.csv);
        QVERIFY(!done.ok());
        QVERIFY(!QFile::exists(missing.csv));

        Files files(fixture());
        // This time the history can be read, but the folder for the export does not exist.
        done = exportHistoryCsv(files.history, files.dir.filePath(QStringLiteral("no/such/folder/out.csv")));
        QVERIFY(!done.ok());
        QVERIFY(!done.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHistoryBrowse)
#include "test_history_browse.moc"
