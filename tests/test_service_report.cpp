// The service report's fields for the simulated factory module after a visit: read, one
// setting changed, written and verified. The window's sources (the session) and the tool's (the
// files alone) must give the same report. And the tube-type log the report names types from.
#include "report/ReportSources.h"
#include "session/WriteRequests.h"
#include "settings/NamedValues.h"
#include "report/ServiceReport.h"
#include "session/TubeTypeLog.h"
#include "support/SessionHarness.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// The factory module's settings with tube 1's idle bias at 22 mA.
// The visit's settings in shown units: stored 120 is 30 mA.
SettingsInput visitSettings()
{
    eeprom::StoredSettings s;
    s.bcap = {120, 120, 120, 120};
    s.bci = {88, 100, 100, 100};
    s.fcMin = 40;
    s.fcMax = 400;
    s.faultTime = 2;
    s.audioThreshold = 100;
    EepromImage image{};
    eeprom::storeSettings(image, s);
    SettingsInput input = named::settingsFromImage(image, Restrictions::none());
    input.bcapIndividual = true;
    input.bciIndividual = true;
    return input;
}

QString olderRecord(const char *time, const char *serial, const char *amp, const char *notes)
{
    return QStringLiteral("%1 +0000|%2|3|%3|%4|30|30|30|30|25|25|25|25|10|100|1|50|1000|500|500|0|0|1|0\n")
        .arg(QLatin1StringView(time), QLatin1StringView(serial), QLatin1StringView(amp), QLatin1StringView(notes));
}

const ReportLine *lineNamed(const QList<ReportLine> &lines, const QString &name)
{
    for (const ReportLine &line : lines)
        if (line.name == name)
            return &line;
    return nullptr;
}

} // namespace

class TestServiceReport : public QObject
{
    Q_OBJECT
private slots:
    void visitReportHoldsTheModuleAndItsStory()
    {
        SessionHarness h;
        ModuleSession &s = h.session();
        {
            QFile history(h.homeFile(QStringLiteral("halvorix.txt")));
            QVERIFY(history.open(QIODevice::WriteOnly | QIODevice::Truncate));
            history.write((olderRecord("2025-06-01 10:00:00", "12345", "Old name", "first visit")
                           + olderRecord("2025-05-01 10:00:00", "999", "Other amp", "not this one")
                           + olderRecord("2025-01-01 10:00:00", "12345", "Old name", "bought"))
                              .toUtf8());
        }
        QVERIFY(h.readModule());
        const WriteOutcome outcome = s.writePath().write(settingsWrite(visitSettings(), {QStringLiteral("Bench amp"), QStringLiteral("new tubes")}));
        QCOMPARE(outcome.result, WriteOutcome::Started);
        QVERIFY(h.waitForRunEnd());
        for (int i = 0; i < 4; ++i)
            s.readBack().tick();
        QVERIFY(SessionHarness::waitUntil([&] { return s.backupsAndLog().lastCheck() && s.backupsAndLog().lastCheck()->result != WriteCheck::Pending; }));
        QCOMPARE(s.backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        QVERIFY(tubetypelog::append(tubetypelog::path(s.backupsAndLog().dataFolder()), 12345, {1, 2, 0, 9}, QDateTime::currentDateTimeUtc()));

        ShopDetails shop{QStringLiteral("Valve Shop"), QStringLiteral("1 Main St\nTown"), QStringLiteral("Ann")};
        const QDateTime now = QDateTime::currentDateTime();
        std::optional<ReportSources> fromSession = reportSourcesFromSession(s, now);
        QVERIFY(fromSession);
        fromSession->shop = shop;
        const ServiceReport report = serviceReport(*fromSession);

        QCOMPARE(report.shop, shop);
        QCOMPARE(report.serial, 12345);
        QCOMPARE(report.version, 3);
        QCOMPARE(report.ampName, QStringLiteral("Bench amp")); // the newest record's, not an older one's
        QCOMPARE(report.settings.size(), 12);
        const QList<std::pair<QString, QString>> expected{
            {"Bias current with audio, tube 1", "30 mA"}, {"Idle bias current, tube 1", "22 mA"},
            {"Idle bias current, tube 2", "25 mA"},       {"Fault current minimum", "10 mA"},
            {"Fault current maximum", "100 mA"},          {"Fault time", "1 s"},
            {"Audio threshold", "50"},
        };
        for (const auto &[name, value] : expected) {
            const ReportLine *line = lineNamed(report.settings, name);
            QVERIFY2(line, qPrintable(name));
            QCOMPARE(line->value, value);
        }
        const QList<std::pair<QString, QString>> counters{
            {"Total service hours", "1234 h"}, {"Hours driven with audio", "666 h"},
            {"Idle hours", "568 h"},           {"Fault counter, tube 1", "1"},
            {"Fault counter, tube 3", "2"},        {"Fault counter, tube 4", "0"},
        };
        for (const auto &[name, value] : counters) {
            const ReportLine *line = lineNamed(report.counters, name);
            QVERIFY2(line, qPrintable(name));
            QCOMPARE(line->value, value);
        }
        QCOMPARE(report.tubeTypes, (QList<ReportLine>{{"Tube 1", "EL34"}, {"Tube 2", "6L6GC"}, {"Tube 3", "No type"},
                                                      {"Tube 4", "6CA7"}}));
        const QList<ReportChange> changes{{"Idle bias current, tube 1", "25 mA", "22 mA"}};
        QCOMPARE(report.changes, changes);
        QVERIFY2(report.verification.startsWith(QStringLiteral("Written and verified at ")), qPrintable(report.verification));
        QCOMPARE(report.lastWrite, QStringLiteral("new tubes"));
        QCOMPARE(report.notes, QStringLiteral("new tubes"));

        // Newest first, this serial only; tube 1's idle bias is in the fourth column.
        QCOMPARE(report.historyRows.size(), 3);
        QCOMPARE(report.historyRows[0][1], QStringLiteral("new tubes"));
        QCOMPARE(report.historyRows[0][3], QStringLiteral("22/25/25/25"));
        QCOMPARE(report.historyRows[1][0], QStringLiteral("2025-06-01 10:00:00"));
        QCOMPARE(report.historyRows[2][1], QStringLiteral("bought"));
        QCOMPARE(report.historyRows[0].size(), report.historyHeader.size());
        // The columns are named as the value table names the values they hold.
        QCOMPARE(report.historyHeader,
                 (QStringList{"Time (UTC)", "Notes", "Bias current with audio (mA)", "Idle bias current (mA)",
                              "Fault current minimum\u2013maximum (mA)", "Total service hours (h)", "Fault counter"}));
        QCOMPARE(report.historyLeftOut, 0);
        QCOMPARE(report.story.points.size(), 3);

        // The tool has no session: the files alone tell the same story.
        ReportSources fromFiles = reportSourcesFromFiles(12345, ReportFiles::of(s), now);
        fromFiles.shop = shop;
        const ServiceReport again = serviceReport(fromFiles);
        QCOMPARE(again.settings, report.settings);
        QCOMPARE(again.counters, report.counters);
        QCOMPARE(again.changes, report.changes);
        QCOMPARE(again.verification, report.verification);
        QCOMPARE(again.historyRows, report.historyRows);
        QCOMPARE(again.ampName, report.ampName);
        QCOMPARE(again.tubeTypes, report.tubeTypes);
    }

    // A module only read: nothing changed, no write on record, no tube types.
    void readOnlyVisitSaysSo()
    {
        SessionHarness h;
        QVERIFY(h.readModule());
        const std::optional<ReportSources> sources = reportSourcesFromSession(h.session(), QDateTime::currentDateTime());
        QVERIFY(sources);
        const ServiceReport report = serviceReport(*sources);
        QVERIFY(report.changes.isEmpty());
        QCOMPARE(report.changesNote, QStringLiteral("Nothing was changed in this visit."));
        QCOMPARE(report.verification, QStringLiteral("No write of this module is recorded."));
        QVERIFY(report.tubeTypes.isEmpty());
        QVERIFY(report.historyRows.isEmpty()); // the seeded record is the default device's

        // A serial the files know nothing of.
        const ServiceReport unknown =
            serviceReport(reportSourcesFromFiles(777, ReportFiles::of(h.session()), QDateTime::currentDateTime()));
        QVERIFY(!unknown.version);
        QVERIFY(unknown.settings.isEmpty());
        QCOMPARE(unknown.changesNote, QStringLiteral("No image of this module is kept."));
    }

    // A write whose hex file could not be written leaves its settings in the session's working
    // image only: the report shows the module as read.
    void unsentSettingsAreNotReported()
    {
        SessionHarness h;
        QVERIFY(h.readModule());
        QFile::remove(h.homeFile(QStringLiteral("halvorix.hex")));
        QVERIFY(QDir().mkpath(h.homeFile(QStringLiteral("halvorix.hex")))); // a folder: not writable as a file
        const WriteOutcome outcome = h.session().writePath().write(settingsWrite(visitSettings(), {QStringLiteral("amp"), QString()}));
        QCOMPARE(outcome.result, WriteOutcome::HexFileFailed);
        QCOMPARE(eeprom::shownValue(h.session().knowledge().image(), eeprom::Field::BCI1), 22); // stored, never sent
        const std::optional<ReportSources> sources = reportSourcesFromSession(h.session(), QDateTime::currentDateTime());
        QVERIFY(sources);
        const ServiceReport report = serviceReport(*sources);
        QVERIFY(report.changes.isEmpty());
        QVERIFY(std::any_of(report.settings.begin(), report.settings.end(), [](const ReportLine &line) {
            return line.name == QStringLiteral("Idle bias current, tube 1") && line.value == QStringLiteral("25 mA");
        }));
    }

    // The last complete line of the serial wins; other serials' lines and damaged ones are passed over.
    void tubeTypeLogGivesTheSerialsLastWrite()
    {
        QTemporaryDir dir;
        const QString log = tubetypelog::path(dir.path());
        QVERIFY(!tubetypelog::lastOf(log, 5)); // no log yet
        const QDateTime t = QDateTime::currentDateTimeUtc();
        QVERIFY(tubetypelog::append(log, 5, {1, 1, 1, 1}, t));
        QVERIFY(tubetypelog::append(log, 6, {2, 2, 2, 2}, t));
        QVERIFY(tubetypelog::append(log, 5, {3, 4, 5, 6}, t));
        {
            QFile file(log);
            QVERIFY(file.open(QIODevice::Append));
            file.write("2026-01-01T00:00:00Z\t5\t1 2 3\n");      // a type short
            file.write("2026-01-01T00:00:00Z\t5\t1 2 3 10\n");   // past the list
            file.write("2026-01-01T00:00:00Z\t5\t1 2 x 4\n");    // not a number
            file.write("2026-01-01T00:00:00Z\t5\t7 7 7");        // cut off
        }
        QCOMPARE(tubetypelog::lastOf(log, 5), std::make_optional<TubeTypes>({3, 4, 5, 6}));
        QCOMPARE(tubetypelog::lastOf(log, 6), std::make_optional<TubeTypes>({2, 2, 2, 2}));
        QVERIFY(!tubetypelog::lastOf(log, 55));

        QString error;
        QVERIFY(!tubetypelog::append(dir.filePath(QStringLiteral("no/such/folder/log")), 5, {}, t, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServiceReport)
#include "test_service_report.moc"
