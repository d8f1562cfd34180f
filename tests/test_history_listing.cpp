// The history list, the amplifier-name lookup and the record lookup for restore.
#include "history/HistoryFile.h"
#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"
#include "support/ProcessMemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

namespace {

// Builds one newline-terminated history line of 24 fields, 0 to 23. The serial is field 1, the
// name field 3, the note field 4 and the bias field 5. Fields 6 to 16 hold mostly different
// values, so an entry that took a number from the wrong position shows up in a comparison.
QString record(int serial, const QString &name, int bias = 30)
{
    // The three-string form of arg() fills the places in one pass, so a "%" inside a name is not
    // taken for another place marker.
    return QStringLiteral("2024-05-06 07:08:09 +0000|%1|3|%2|note|%3|31|32|33|21|22|23|24|10|100|1|50|0|0|0|0|0|0|0\n")
        .arg(QString::number(serial), name, QString::number(bias));
}

// Gives each line its own serial and name, counting from 1000 and "Amp 0", so a test can tell
// which lines were listed and in which order. A count of 0 gives an empty text.
QString records(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += record(1000 + i, QStringLiteral("Amp %1").arg(i));
    return text;
}

// The entry expected at row 0 when the default record is listed. The space at the end belongs to
// the list's template and has to stay, because the tests compare whole strings.
const QString kDefaultEntry = QStringLiteral(
    "000. 2011-01-01 00:00:00 ID:(100) Amp:(Default) Notes: (Default Values) "
    "Bias Current Audio: (30,30,30,30) Bias Current Idle: (30,30,30,30) "
    "Fault Current: (10-100) Fault Time: (1) Audio Threshold: (50) ");

// Replaces whatever the path held: WriteOnly truncates, so a shorter text from a later data row
// leaves no tail of the earlier one. The file is closed when the function returns, which puts the
// bytes on disk before a reader opens the path.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A line of `fields` as the list reads it: its fields split at every "|".
QList<QStringView> fieldsOf(const QString &line)
{
    return QStringView(line).split(u'|');
}

// Starts counting the process's peak memory afresh from what it holds now.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

class TestHistoryListing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The rows pin the ends of a list: 300 entries at most, a stop at the first empty line, and no
    // entry for a last line without "\n". They also pin the length limit: 13 characters leave
    // `changed` false even though the text holds complete lines, while 14 set it true even when no
    // line is found. An empty text is a case of its own and gives the default record.
    void listing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("count");
        QTest::newRow("305 records") << records(305) << true << 300;
        QTest::newRow("third line empty") << records(2) + u'\n' + records(3) << true << 2;
        QTest::newRow("unterminated last") << records(2) + record(7, "x").chopped(1) << true << 2;
        QTest::newRow("empty uses default") << QString() << true << 1;
        QTest::newRow("1 char") << QStringLiteral("x") << false << 0;
        QTest::newRow("13 chars") << QStringLiteral("2011-01-01\n|\n") << false << 0;
        QTest::newRow("14 chars, no line") << QStringLiteral("2011-01-01 00:") << true << 0;
        QTest::newRow("starts with empty line") << u'\n' + records(3) << true << 0;
    }
    void listing()
    {
        QFETCH(QString, text);
        QFETCH(bool, changed);
        QFETCH(int, count);
        const Listing listing = buildListing(text, QStringLiteral("0"));
        QCOMPARE(listing.changed, changed);
        QCOMPARE(listing.entries.size(), count);
        // Entries are numbered from 0 in three digits, so row 7 starts with "007. ". The number is
        // the row in the text, counted from the top.
        for (int i = 0; i < count; ++i)
            QVERIFY(listing.entries[i].startsWith(QStringLiteral("%1. ").arg(i, 3, 10, QChar(u'0'))));

        // The file reader, which decodes only the listed lines, gives the same list.
        const QString path = m_dir.filePath(QStringLiteral("listing.txt"));
        writeFile(path, text.toUtf8());
        const Listing fromFile = loadHistoryListing(path, QStringLiteral("0"));
        QCOMPARE(fromFile.changed, listing.changed);
        QCOMPARE(fromFile.entries, listing.entries);
    }

    // A "|" inside a name is not escaped, so it splits the name and moves each later value one
    // field on. "Röhre | left" gives field 3 "Röhre " and field 4 " left"; the real note lands in
    // field 5, the first bias place, and the threshold place shows 1 instead of 50. Spaces around
    // the bar are kept.
    void entryFillsTheTemplate()
    {
        const QString line = record(4711, QStringLiteral("Röhre | left"), 29).chopped(1);
        QCOMPARE(listEntry(12, line.split(u'|')),
                 QStringLiteral("012. 2024-05-06 07:08:09 ID:(4711) Amp:(Röhre ) Notes: ( left) "
                                "Bias Current Audio: (note,29,31,32) Bias Current Idle: (33,21,22,23) "
                                "Fault Current: (24-10) Fault Time: (100) Audio Threshold: (1) "));
    }

    // Missing fields leave their places in the template empty. The time is the first 19 characters
    // of field 0, or fewer if it is shorter: "garbage without bars" has 20 and loses its last
    // letter. With sixteen fields the last one, index 15, is the fault time, so the threshold at
    // index 16 stays empty.
    void shortLinesShowWhatTheyHave_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("entry");
        QTest::newRow("four fields, short time")
            << "2024-01-01|7|1|Amp"
            << "000. 2024-01-01 ID:(7) Amp:(Amp) Notes: () Bias Current Audio: (,,,) "
               "Bias Current Idle: (,,,) Fault Current: (-) Fault Time: () Audio Threshold: () ";
        QTest::newRow("one field") << "garbage without bars"
                                   << "000. garbage without bar ID:() Amp:() Notes: () Bias Current Audio: (,,,) "
                                      "Bias Current Idle: (,,,) Fault Current: (-) Fault Time: () Audio Threshold: () ";
        QTest::newRow("sixteen fields")
            << "2024-01-01 10:11:12 +0000|7|1|A|N|1|2|3|4|5|6|7|8|9|10|11"
            << "000. 2024-01-01 10:11:12 ID:(7) Amp:(A) Notes: (N) Bias Current Audio: (1,2,3,4) "
               "Bias Current Idle: (5,6,7,8) Fault Current: (9-10) Fault Time: (11) Audio Threshold: () ";
    }
    void shortLinesShowWhatTheyHave()
    {
        QFETCH(QString, line);
        QFETCH(QString, entry);
        // The default record follows as a second line, so the count of 2 shows that a short line
        // takes up a row of its own and does not end the list.
        const Listing listing = buildListing(line + u'\n' + QString::fromLatin1(kDefaultRecord), QString());
        QCOMPARE(listing.entries.size(), 2);
        QCOMPARE(listing.entries[0], entry);
    }

    // A null array stands for no file and an empty one for a file of 0 bytes, and isNull() tells
    // them apart. In the third row the byte 0xE9 is followed by a newline, which is invalid in
    // UTF-8, and the three good records above it are given up too.
    void emptyOrUnusableFileListsTheDefaultRecord_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("not utf8") << QByteArray(records(3).toLatin1() + "caf\xe9\n");
    }
    void emptyOrUnusableFileListsTheDefaultRecord()
    {
        QFETCH(QByteArray, content);
        // The data tag is part of the name, so the row without a file cannot pick up one written
        // by another row.
        const QString path = m_dir.filePath(QStringLiteral("default-%1.txt").arg(QTest::currentDataTag()));
        if (!content.isNull())
            writeFile(path, content);
        // 100 is the serial of the default record, so the name lookup must find "Default" even
        // though no usable record was read.
        const Listing listing = loadHistoryListing(path, QStringLiteral("100"));
        QVERIFY(listing.changed);
        QCOMPARE(listing.entries, QStringList{kDefaultEntry});
        QCOMPARE(listing.ampName, std::optional<QString>(QStringLiteral("Default")));
        QCOMPARE(ampNameFromFile(path, QStringLiteral("100")), listing.ampName);
        QCOMPARE(QFile::exists(path), !content.isNull()); // nothing written
    }

    void ampNameLookup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<std::optional<QString>>("name");
        const QString lines = record(5, "a") + record(77, "newer") + record(6, "b") + record(8, "c")
                              + record(77, "older");
        QTest::newRow("newest match wins") << lines << "77" << std::optional<QString>("newer");
        QTest::newRow("no match") << lines << "78" << std::optional<QString>();
        QTest::newRow("compared as text") << lines << "077" << std::optional<QString>();
        // An empty name is a found value and differs from an empty optional, so a caller can tell
        // a record with a blank name from no record at all.
        QTest::newRow("empty name is a name") << record(9, "") << "9" << std::optional<QString>("");
        QTest::newRow("only listed lines") << records(300) + record(42, "late") << "42"
                                           << std::optional<QString>();
        QTest::newRow("line without a name field") << "2024-01-01 10:11:12 +0000|77|1\n" + lines << "77"
                                                   << std::optional<QString>("newer");
    }
    void ampNameLookup()
    {
        QFETCH(QString, text);
        QFETCH(QString, serial);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(buildListing(text, serial).ampName, name);

        // The lookup without the list reads the file the same way.
        const QString path = m_dir.filePath(QStringLiteral("lookup.txt"));
        writeFile(path, text.toUtf8());
        QCOMPARE(ampNameFromFile(path, serial), name);
    }

    // Pins the exact text and order of the messages for a missing file. The first length is 0;
    // after the default record takes its place the length is 107, and its newline is found at
    // index 106. The last message shows the time field in full with "+0000", not cut to 19
    // characters as in the list.
    void diagnosticsOnlyWhenAsked()
    {
        const QString path = m_dir.filePath(QStringLiteral("log-missing.txt"));
        QStringList lines;
        loadHistoryListing(path, QString(), [&](const QString &line) { lines << line; });
        const QString def = QString::fromLatin1(kDefaultRecord);
        QCOMPARE(lines, (QStringList{
                            QStringLiteral("Loading(3): Records from %1\n").arg(path),
                            QStringLiteral("Loading(3.1): str_len_1: [0] file contents []\n"),
                            QStringLiteral("Loading(3.15): str_len_1: [107] file contents [%1]\n").arg(def),
                            QStringLiteral("Loading(3.2): found_str [106]\n"),
                            QStringLiteral("Loading(3.3): num:[0] line [%1]\n").arg(def.chopped(1)),
                            QStringLiteral("2011-01-01 00:00:00 +0000\n"),
                        }));
    }

    // A row can be restored under the same limits as the list: it must end in "\n" and have no
    // empty line above it. It also needs 17 fields, so that index 16 exists, and a time of at
    // least 19 characters. An empty text restores nothing, although the list shows the default
    // record for it.
    void restore_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("bias1"); // field 5; empty: not found
        const QString three = record(1, "a", 11) + record(2, "b", 12) + record(3, "c", 13);
        QTest::newRow("row 0") << three << 0 << "11";
        QTest::newRow("last row") << three << 2 << "13";
        QTest::newRow("past the end") << three << 3 << "";
        QTest::newRow("negative") << three << -1 << "";
        QTest::newRow("behind an empty line") << record(1, "a") + u'\n' + record(2, "b", 12) << 1 << "";
        QTest::newRow("unterminated") << record(1, "a") + record(2, "b", 12).chopped(1) << 1 << "";
        QTest::newRow("emptied file") << "" << 0 << "";
        QTest::newRow("16 fields") << "2024-01-01 10:11:12 +0000|7|1|A|N|1|2|3|4|5|6|7|8|9|10|11\n" << 0 << "";
        QTest::newRow("17 fields") << "2024-01-01 10:11:12 +0000|7|1|A|N|1|2|3|4|5|6|7|8|9|10|11|12\n" << 0 << "1";
        QTest::newRow("18-char time") << "2024-01-01 10:11:1|7|1|A|N|1|2|3|4|5|6|7|8|9|10|11|12\n" << 0 << "";
        QTest::newRow("19-char time") << "2024-01-01 10:11:12|7|1|A|N|1|2|3|4|5|6|7|8|9|10|11|12\n" << 0 << "1";
    }
    void restore()
    {
        QFETCH(QString, text);
        QFETCH(int, row);
        QFETCH(QString, bias1);
        const std::optional<QStringList> fields = restoreFields(text, row);
        // An empty `bias1` stands for "not found", so a data row that expects a record needs a
        // value in field 5.
        QCOMPARE(fields.has_value(), !bias1.isEmpty());
        if (fields)
            QCOMPARE(fields->at(FieldBiasAudio1), bias1);

        const QString path = m_dir.filePath(QStringLiteral("restore.txt"));
        writeFile(path, text.toUtf8());
        QCOMPARE(restoreFieldsFromFile(path, row), fields);
    }

    // Only the listed lines are read: a file whose first 300 lines are UTF-8 but not what lies
    // below them is listed, searched and restored from those lines; adding a record to it is
    // still refused, as the whole file would be rewritten.
    // The cache gives the last listing again only while the file and the serial are the same:
    // a record written by another program (inserted, appended, or the file replaced by one of
    // the same size) is listed at once.
    void cachedListingFollowsTheFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("record inserted") << "insert";
        QTest::newRow("line appended") << "append";
        QTest::newRow("replaced, same size") << "replace";
        QTest::newRow("other serial") << "serial";
    }

    void cachedListingFollowsTheFile()
    {
        QFETCH(QString, change);
        const QString path = m_dir.filePath(QStringLiteral("cached.txt"));
        // Each data row starts from this one record and a new cache, so changes made by an earlier
        // row have no effect here.
        writeFile(path, record(5, QStringLiteral("first")).toUtf8());
        ListingCache cache;
        const Listing before = cache.load(path, QStringLiteral("5"));
        QCOMPARE(before.ampName, std::optional<QString>(QStringLiteral("first")));
        QCOMPARE(cache.load(path, QStringLiteral("5")).entries, before.entries); // unchanged: the same
        QString serial = QStringLiteral("5");
        if (change == QLatin1String("insert")) {
            QCOMPARE(int(insertRecordAtTop(path, record(5, QStringLiteral("newer"))).result), int(InsertOutcome::Inserted));
        } else if (change == QLatin1String("append")) {
            // The file object ends with this block, which flushes and closes it, so the appended
            // line is on disk before the second load.
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write(record(6, QStringLiteral("other")).toUtf8());
        } else if (change == QLatin1String("replace")) {
            const QString other = m_dir.filePath(QStringLiteral("other.txt"));
            writeFile(other, record(5, QStringLiteral("again")).toUtf8()); // as long as "first"
            // QFile::rename does not replace an existing file, so the old one has to go first.
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(other, path));
        } else {
            serial = QStringLiteral("6");
        }
        const Listing after = cache.load(path, serial);
        QCOMPARE(after.entries, loadHistoryListing(path, serial).entries);
        // Either part may differ alone. With serial 6 the entries stay the same and the name goes
        // from "first" to none; with the appended record the entries grow and the name stays
        // "first".
        QVERIFY(after.entries != before.entries || after.ampName != before.ampName);
    }

    void onlyTheListedLinesAreRead()
    {
        const QString head = records(299) + record(4242, QStringLiteral("Last listed"), 17);
        const QByteArray file = head.toUtf8() + "2024-01-01 00:00:00 +0000|9|1|Caf\xe9|x\n" + records(5).toUtf8();
        const QString path = m_dir.filePath(QStringLiteral("head-only.txt"));
        writeFile(path, file);
        const Listing listing = loadHistoryListing(path, QStringLiteral("4242"));
        QCOMPARE(listing.entries, buildListing(head, QStringLiteral("4242")).entries);
        QCOMPARE(listing.ampName, std::optional<QString>(QStringLiteral("Last listed")));
        // value() gives an empty string when nothing was restored, so a missing record fails the
        // comparison instead of reading past the end of a list.
        QCOMPARE(restoreFieldsFromFile(path, 299).value_or(QStringList()).value(FieldBiasAudio1), QStringLiteral("17"));
        QCOMPARE(restoreFieldsFromFile(path, 300), std::nullopt);
        QCOMPARE(int(insertRecordAtTop(path, record(1, QStringLiteral("new"))).result), int(InsertOutcome::NotUtf8));

        // A fault among the listed lines lists the default record, and restore finds nothing
        // there, not even above the fault: it never restores a record the list did not show.
        const QByteArray early = records(2).toUtf8() + "caf\xe9\n";
        writeFile(path, early);
        QCOMPARE(loadHistoryListing(path, QString()).entries, QStringList{kDefaultEntry});
        QCOMPARE(restoreFieldsFromFile(path, 0), std::nullopt);
    }

    // A line far longer than any record keeps its complete fields within the bound; the lines
    // after it are read as usual.
    void overlongLinesKeepTheirCompleteFields_data()
    {
        QTest::addColumn<QString>("line"); // without "\n"
        QTest::addColumn<QString>("entry");
        QTest::addColumn<std::optional<QString>>("name"); // found for serial 55
        const QString start = QStringLiteral("2024-05-06 07:08:09 +0000|55|3|Long|");
        QTest::newRow("huge notes") << start + QString(3'000'000, u'n') + QStringLiteral("|30|31|32|33|21|22|23|24|10|100|1|50")
                                    << listEntry(1, fieldsOf(start.chopped(1)))
                                    << std::optional<QString>(QStringLiteral("Long"));
        QTest::newRow("no separator") << QString(2'000'000, u'x') << listEntry(1, fieldsOf(QString(19, u'x')))
                                      << std::optional<QString>();
        QTest::newRow("no separator, three-byte characters")
            << QString(1'000'000, u'\u20ac') << listEntry(1, fieldsOf(QString(19, u'\u20ac'))) << std::optional<QString>();
    }
    void overlongLinesKeepTheirCompleteFields()
    {
        QFETCH(QString, line);
        QFETCH(QString, entry);
        QFETCH(std::optional<QString>, name);
        const QString path = m_dir.filePath(QStringLiteral("long-line.txt"));
        writeFile(path, (record(1, QStringLiteral("first")) + line + u'\n' + record(2, QStringLiteral("after"), 12)).toUtf8());
        const Listing listing = loadHistoryListing(path, QStringLiteral("55"));
        QCOMPARE(listing.entries.size(), 3);
        QCOMPARE(listing.entries[1], entry);
        // The expected entry is built from a text of one record and so begins with "000"; its
        // first three characters are changed to the row it has in the file.
        QCOMPARE(listing.entries[2], buildListing(record(2, QStringLiteral("after"), 12), QString()).entries[0].replace(0, 3, QStringLiteral("002")));
        QCOMPARE(listing.ampName, name);
        // The cut line still counts as row 1, so row 2 is the record after it both in the list and
        // in restore.
        QCOMPARE(restoreFieldsFromFile(path, 1), std::nullopt); // fields 5-16 are not all kept
        QCOMPARE(restoreFieldsFromFile(path, 2).value_or(QStringList()).value(FieldBiasAudio1), QStringLiteral("12"));
    }

    // A 64 MB line (a file an editor or a fault made) does not make the list, the name lookup or
    // restore hold the file.
    void aHugeLineIsNotHeld()
    {
        const QString path = m_dir.filePath(QStringLiteral("huge-line.txt"));
        {
            // The line is written in 64 blocks of 1 MiB so that the test does not hold it whole
            // either. The inner scope closes the file and frees the block before memory is
            // measured.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block(1 << 20, 'x');
            for (int i = 0; i < 64; ++i)
                QCOMPARE(file.write(block), block.size());
            QVERIFY(file.write("|1\n" + record(7, QStringLiteral("below")).toUtf8()) > 0);
        }
        // Earlier tests handle lines of several megabytes. Without the reset their peak could
        // already lie above the present use and be counted as growth.
        if (!resetPeakMemory())
            QSKIP("this system cannot reset the peak memory figure");
        const qint64 before = statusKb("VmRSS:");
        const Listing listing = loadHistoryListing(path, QStringLiteral("7"));
        const std::optional<QStringList> restored = restoreFieldsFromFile(path, 1);
        // The peak covers both calls above, and a buffer freed in between still counts, which
        // comparing present use before and after would miss.
        const qint64 grown = statusKb("VmHWM:") - before;
        QCOMPARE(listing.entries.size(), 2);
        QCOMPARE(listing.ampName, std::optional<QString>(QStringLiteral("below")));
        QVERIFY(restored.has_value());
        // The limit is 16 MiB, a quarter of the long line, so holding that line even once would
        // exceed it.
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 kB").arg(grown)));
        // Frees the 64 MB at once instead of leaving them until the temporary directory is
        // removed.
        QFile::remove(path);
    }

    // The reader gives the same head and the same restored record however the text arrives in
    // pieces, and cuts long lines the same way.
    void readInAnyPieces_data()
    {
        QTest::addColumn<qsizetype>("piece");
        for (const qsizetype piece : {1, 2, 3, 5, 64, 100'000})
            QTest::addRow("pieces of %lld", qlonglong(piece)) << piece;
    }
    void readInAnyPieces()
    {
        QFETCH(qsizetype, piece);
        const QByteArray text = "\xEF\xBB\xBF" + record(1, QStringLiteral("R\u00f6hre \u20ac \U0001D11E")).toUtf8()
                                + record(2, QStringLiteral("b"), 12).toUtf8() + "\xEF\xBB\xBF|x\n\n"
                                + record(3, QStringLiteral("c")).toUtf8() + "unterminated";
        Utf8Bytes whole;
        whole.status = ReadStatus::Ok;
        whole.bytes = text;
        for (const int lines : {0, 1, 2, 3, 4, 6, 300}) {
            MemorySource source(text, piece);
            const Utf8Bytes head = readHistoryHead(source, lines);
            QVERIFY(head.ok());
            QCOMPARE(head.bytes, historyHead(text, lines).toByteArray());
        }
        for (const int row : {0, 1, 2, 3, 4}) {
            MemorySource source(text, piece);
            QCOMPARE(restoreFields(source, row), restoreFields(whole, row));
        }
        const QByteArray cut = text.first(text.size() / 2) + "\xc3"; // the source only views its bytes
        MemorySource broken(cut, piece);
        QCOMPARE(int(readHistoryHead(broken, 300).status), int(ReadStatus::NotUtf8));

        // Cut at 12 bytes: the complete fields before the last "|" within them, else whole
        // characters; a line of exactly 12 bytes is kept as it is.
        const QByteArray lines = "ab|cd|ef|gh|ij\n" "|\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\n"
                                 "123456789012\n" "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac";
        MemorySource source(lines, piece);
        HistoryLineReader reader(source, 12, 7);
        const QList<std::pair<QByteArray, bool>> expected = {
            {"ab|cd|ef|gh", true}, {"|\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", true}, {"123456789012", false},
            {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", true}};
        for (const auto &[kept, cut] : expected) {
            const auto line = reader.next();
            QVERIFY(line.has_value());
            QCOMPARE(line->bytes.toByteArray(), kept);
            QCOMPARE(line->cut, cut);
        }
        QVERIFY(!reader.next());
        QCOMPARE(int(reader.status()), int(ReadStatus::Ok));

        // A fault in the reader's buffer, at its start or further in: the lines before it are given.
        for (const qsizetype chunk : {1, 4, 7, 64}) {
            MemorySource faulty("ab\ncd\n\xc3\xa9f\xff\ngh\n", piece);
            HistoryLineReader reader(faulty, 100, chunk);
            for (const QByteArray kept : {"ab", "cd"}) {
                const auto line = reader.next();
                QVERIFY(line.has_value());
                QCOMPARE(line->bytes.toByteArray(), kept);
            }
            QVERIFY(!reader.next());
            QCOMPARE(int(reader.status()), int(ReadStatus::NotUtf8));
        }
    }

    // A file that cannot be read gives no record to restore, while the list shows the default
    // record in that case.
    void restoreFromMissingFileFindsNothing()
    {
        QVERIFY(!restoreFieldsFromFile(m_dir.filePath(QStringLiteral("gone.txt")), 0));
    }

    void selectedDataOfTheDefaultRecord()
    {
        // The newline is removed before splitting, as it would otherwise remain in the last field.
        // The text differs from a list entry: it has no row number, no notes and no space at the
        // end.
        const QStringList fields = QString::fromLatin1(kDefaultRecord).chopped(1).split(u'|');
        QCOMPARE(selectedDataText(fields),
                 QStringLiteral("Selected Data: 2011-01-01 00:00:00 ID:(100) Amp:(Default) "
                                "Bias Current Audio: (30,30,30,30) Bias Current Idle: (30,30,30,30) "
                                "Fault Current: (10-100) Fault Time: (1) Audio Threshold: (50)"));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestHistoryListing)
#include "test_history_listing.moc"
