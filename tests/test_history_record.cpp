// The record format: default record, timestamp form, field layout and text-field mending.
#include "history/HistoryRecord.h"
#include "base/TextFile.h"

#include <QStringDecoder>
#include <QTest>
#include <QTimeZone>

// Pins down the history record format, from field values to UTF-8 bytes, and the check that tells
// valid UTF-8 from broken input. Tests that build a record start from sampleValues and change at
// most the two texts, so the other fields have known contents. A record is one line of
// bar-separated fields closed by a line feed, which the tests drop before splitting. The tests
// share no state and can run in any order.
class TestHistoryRecord : public QObject
{
    Q_OBJECT

private:
    static RecordValues sampleValues()
    {
        // The two bias groups use separate ranges, 31 to 34 and 21 to 24, so a swapped group or a
        // wrong order within one shows in the expected line. The negative idle value checks that a
        // sign survives.
        RecordValues v;
        v.time = QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4), QTimeZone::utc());
        v.serial = 4711;
        v.version = 12;
        v.ampName = QStringLiteral("Stage Left");
        v.notes = QStringLiteral("new tubes");
        v.bcap = {31, 32, 33, 34};
        v.bci = {21, 22, 23, 24};
        v.fc1 = 10;
        v.fc2 = 100;
        v.ft = 2;
        v.at = 50;
        v.total = 0;
        v.audio = 0;
        v.idle = -3;
        v.t = {1, 2, 3, 4};
        return v;
    }

private slots:
    void defaultRecordIsOneRecordOf24Fields()
    {
        const QString record = QString::fromLatin1(kDefaultRecord);
        QCOMPARE(record.size(), 107);
        QCOMPARE(record.count(u'\n'), 1);
        QVERIFY(record.endsWith(u'\n'));
        QCOMPARE(record.chopped(1).split(u'|').size(), kRecordFieldCount);
    }

    void timestampIsUtc_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utc") << QDateTime(QDate(2011, 1, 1), QTime(0, 0, 0), QTimeZone::utc())
                             << "2011-01-01 00:00:00 +0000";
        // 01:02:03 at three hours east is 22:02:03 UTC on the day before, so day, month and year
        // must change along with the hour.
        QTest::newRow("east of utc crosses midnight")
            << QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3), QTimeZone(3 * 3600))
            << "2023-12-31 22:02:03 +0000";
        QTest::newRow("west of utc, afternoon")
            << QDateTime(QDate(2024, 6, 30), QTime(19, 59, 58), QTimeZone(-5 * 3600))
            << "2024-07-01 00:59:58 +0000";
        QTest::newRow("small year padded") << QDateTime(QDate(999, 2, 3), QTime(4, 5, 6), QTimeZone::utc())
                                           << "0999-02-03 04:05:06 +0000";
    }
    void timestampIsUtc()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        const QString stamp = recordTimestamp(time);
        QCOMPARE(stamp, expected);
        // Ten characters of date, eight of time, five of offset and two spaces make 25, which
        // holds only if the year is padded to four digits.
        QCOMPARE(stamp.size(), 25);
    }

    void recordLaysOutEveryField()
    {
        const QString record = formatRecord(sampleValues());
        QCOMPARE(record, QStringLiteral("2024-03-09 07:05:04 +0000|4711|12|Stage Left|new tubes|"
                                        "31|32|33|34|21|22|23|24|10|100|2|50|0|0|-3|1|2|3|4\n"));
    }

    void separatorsInTextsKeep24Fields_data()
    {
        QTest::addColumn<QString>("ampName");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownNotes");
        // Each bar turns into its own space: x||y gives two spaces, not one, so the text keeps its
        // length.
        QTest::newRow("bar") << "A|B" << "x||y" << "A B" << "x  y";
        QTest::newRow("line feed and return") << "A\nB" << "x\r\ny" << "A B" << "x  y";
        QTest::newRow("other breaks") << QStringLiteral("a\vb\fc") << QStringLiteral("d\u0085e\u2028f\u2029g")
                                      << "a b c" << "d e f g";
        // Empty texts leave bars side by side; split keeps empty parts by default, so the count
        // still comes to 24.
        QTest::newRow("empty texts") << "" << "" << "" << "";
    }
    void separatorsInTextsKeep24Fields()
    {
        QFETCH(QString, ampName);
        QFETCH(QString, notes);
        QFETCH(QString, shownName);
        QFETCH(QString, shownNotes);
        RecordValues v = sampleValues();
        v.ampName = ampName;
        v.notes = notes;
        const QString record = formatRecord(v);
        QCOMPARE(record.count(u'\n'), 1);
        QVERIFY(record.endsWith(u'\n'));
        const QStringList fields = record.chopped(1).split(u'|');
        QCOMPARE(fields.size(), kRecordFieldCount);
        QCOMPARE(fields[FieldAmpName], shownName);
        QCOMPARE(fields[FieldNotes], shownNotes);
        QCOMPARE(fields[FieldBiasAudio1], QStringLiteral("31"));
        QCOMPARE(fields[23], QStringLiteral("4"));
    }

    void nonAsciiNameIsWrittenAsUtf8()
    {
        RecordValues v = sampleValues();
        // The name mixes characters of one, two, three and four UTF-8 bytes. The last is a
        // surrogate pair in the QString and must come out as a single four-byte sequence.
        v.ampName = QStringLiteral("Böse Röhre ♪ 𝄞");
        const QByteArray bytes = formatRecord(v).toUtf8();
        QVERIFY(bytes.contains("|B\xc3\xb6se R\xc3\xb6hre \xe2\x99\xaa \xf0\x9d\x84\x9e|"));
    }

    // The fast check and the decoder must agree on what is UTF-8.
    void strictUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("ascii") << QByteArray("abc|1\n") << true;
        QTest::newRow("two to four bytes") << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80") << true;
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9") << false;
        QTest::newRow("lone continuation") << QByteArray("a\x80z") << false;
        // C0 AF would decode to 2F, the slash, which UTF-8 allows only as one byte.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("truncated at end") << QByteArray("ok\xe2\x82") << false;
        QTest::newRow("four-byte sequence cut short") << QByteArray("ab\xf0\x9f") << false;
        QTest::newRow("truncated inside") << QByteArray("\xf0\x9f\x98z\xc3\xa9") << false;
        // The first E2 needs two continuation bytes but meets another lead. The complete sequence
        // after it must not hide the error.
        QTest::newRow("lead after a cut lead") << QByteArray("\xe2\xe2\x82\xac") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << false;
        QTest::newRow("lead byte F5") << QByteArray("a\xf5\x80\x80\x80") << false;
        QTest::newRow("four bytes, U+10FFFF") << QByteArray("\xf4\x8f\xbf\xbf") << true;
    }
    void strictUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(isStrictUtf8(bytes), valid);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode returns a lazy result and the conversion to QString does the work, so hasError
        // means something only after this line. The stateless flag makes a sequence cut off at the
        // end count as an error.
        const QString text = decoder.decode(bytes);
        QCOMPARE(!decoder.hasError(), valid);

        // Checked in pieces, as a file is read: the verdict does not depend on where the pieces
        // end, whether in two pieces cut anywhere or one byte at a time.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            // Each cut needs a fresh check, since the object carries an unfinished sequence from
            // one feed to the next. The first and last cuts feed an empty piece, which must not
            // alter the verdict.
            Utf8Check check;
            check.feed(QByteArrayView(bytes).first(cut));
            check.feed(QByteArrayView(bytes).sliced(cut));
            QVERIFY2(check.finish() == valid, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        Utf8Check bytewise;
        for (const char c : bytes)
            bytewise.feed(QByteArrayView(&c, 1));
        QCOMPARE(bytewise.finish(), valid);

        // A line feed ends a line: whatever came before it is judged then, even a sequence it
        // cuts short.
        Utf8Check line;
        for (const char c : bytes + '\n')
            line.feed(QByteArrayView(&c, 1));
        // Read through valid() without finish(), as the line feed has settled whatever was
        // pending. In the row ending in E2 82 it arrives where a continuation byte is due, so the
        // result is already false.
        QCOMPARE(line.valid(), valid);
    }
};

QTEST_GUILESS_MAIN(TestHistoryRecord)
#include "test_history_record.moc"
