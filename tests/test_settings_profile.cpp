// Settings profiles: the JSON a bench keeps and applies to each amplifier of a kind. What is
// written reads back the same, holds exactly the settings under the tool's value names, and every
// bad profile is refused with the key at fault named.
#include "eeprom/FieldMap.h"
#include "settings/NamedValues.h"
#include "settings/SettingsProfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include <sys/stat.h>

namespace {

// Every value its own, so a key read into the wrong slot shows.
SettingsProfile sample()
{
    SettingsProfile p{QStringLiteral("Bench 6L6 \"B\""), QStringLiteral("line one\nline two"), {}};
    p.settings.bcap = {31, 32, 33, 34};
    p.settings.bci = {21, 22, 23, 24};
    p.settings.fcMin = 12;
    p.settings.fcMax = 150;
    p.settings.faultTime = 3;
    p.settings.audioThreshold = 60;
    p.settings.tubeType = {1, 2, 3, 9};
    p.settings.bcapIndividual = p.settings.bciIndividual = true;
    return p;
}

// The profile as written, as a JSON object.
QJsonObject valuesOf(const SettingsProfile &p)
{
    return QJsonDocument::fromJson(profileJson(p)).object();
}

QJsonObject sampleObject()
{
    return valuesOf(sample());
}

QByteArray textOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

} // namespace

class TestSettingsProfile : public QObject
{
    Q_OBJECT
private slots:
    // A written profile reads back unchanged, through a file too, and holds exactly the tool's
    // setting names and the tube types, never serial, version or counters.
    void writtenProfileReadsBackTheSame()
    {
        const SettingsProfile written = sample();
        const ProfileRead read = readProfile(profileJson(written));
        QVERIFY2(read.profile, qPrintable(read.error));
        QCOMPARE(valuesOf(*read.profile), valuesOf(written));
        QCOMPARE(read.profile->name, written.name);
        QCOMPARE(read.profile->note, written.note);
        QCOMPARE(read.profile->settings.bcap, written.settings.bcap);
        QCOMPARE(read.profile->settings.tubeType, written.settings.tubeType);

        QStringList expected{"name", "note"};
        for (const named::NamedValue &row : named::kNamedValues)
            if (row.kind == named::Kind::Setting)
                expected.append(QString::fromLatin1(row.key));
        expected << "tube_type_1" << "tube_type_2" << "tube_type_3" << "tube_type_4";
        QCOMPARE(profileKeys(), expected);
        // The file lists them in that order, one per line, for a person reading it.
        QStringList inFile;
        for (const QByteArray &line : profileJson(written).split('\n'))
            if (line.contains(':'))
                inFile.append(QString::fromUtf8(line).section(u'"', 1, 1));
        QCOMPARE(inFile, expected);
        for (const char *never : {"serial", "version", "total_hours", "fault_count_1"})
            QVERIFY(!valuesOf(written).contains(QLatin1StringView(never)));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.json"));
        QString error;
        QVERIFY(writeProfileFile(path, written, &error));
        const ProfileRead fromFile = readProfileFile(path);
        QVERIFY2(fromFile.profile, qPrintable(fromFile.error));
        QCOMPARE(valuesOf(*fromFile.profile), valuesOf(written));
    }

    // Tube types are written by name and read by name (any case) or by their index in the lists.
    void tubeTypesByNameOrIndex()
    {
        SettingsProfile profile = sample();
        profile.settings.tubeType = {0, 1, 3, 9};
        const QJsonObject written = QJsonDocument::fromJson(profileJson(profile)).object();
        QCOMPARE(written["tube_type_1"].toString(), "none");
        QCOMPARE(written["tube_type_2"].toString(), "EL34");
        QCOMPARE(written["tube_type_3"].toString(), "KT88");
        QCOMPARE(written["tube_type_4"].toString(), "6CA7");
        QJsonObject mixed = written;
        mixed["tube_type_1"] = "No type";
        mixed["tube_type_2"] = 1;
        mixed["tube_type_3"] = "kt88";
        const ProfileRead read = readProfile(textOf(mixed));
        QVERIFY2(read.profile, qPrintable(read.error));
        QCOMPARE(read.profile->settings.tubeType, (std::array<int, 4>{0, 1, 3, 9}));
    }

    // Common modes are spread over the four tubes, so the profile holds what would be sent.
    void draftInCommonModeIsSpreadOverTheTubes()
    {
        SettingsInput draft = sample().settings;
        draft.bcapIndividual = draft.bciIndividual = false;
        const SettingsProfile p = profileFromInput(QStringLiteral("n"), QString(), draft);
        QCOMPARE(p.settings.bcap, (std::array<int, 4>{31, 31, 31, 31}));
        QCOMPARE(p.settings.bci, (std::array<int, 4>{21, 21, 21, 21}));
        QCOMPARE(p.settings.tubeType, (std::array<int, 4>{1, 1, 1, 1}));
        QCOMPARE(p.settings.fcMax, 150);

        // Applying keeps the build's restriction and switches both modes to individual.
        SettingsInput target;
        target.restrictions = Restrictions::restricted();
        applyProfile(sample(), target);
        QVERIFY(target.restrictions.restrictedEditor && target.bcapIndividual && target.bciIndividual);
        QCOMPARE(target.bci, (std::array<int, 4>{21, 22, 23, 24}));
        QCOMPARE(target.audioThreshold, 60);
    }

    void badProfilesAreRefusedWithTheKeyNamed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");     // empty: the file as a whole
        QTest::addColumn<QString>("message"); // a part of the refusal
        const auto changed = [](const std::function<void(QJsonObject &)> &change) {
            QJsonObject o = sampleObject();
            change(o);
            return textOf(o);
        };
        QTest::newRow("unknown key") << changed([](QJsonObject &o) { o["serial"] = 12345; }) << "serial"
                                     << "serial is not a profile key";
        QTest::newRow("misspelt key") << changed([](QJsonObject &o) {
            o["bias_idle_5"] = o.take("bias_idle_4");
        }) << "bias_idle_5" << "not a profile key";
        QTest::newRow("missing setting") << changed([](QJsonObject &o) { o.remove("fault_time"); }) << "fault_time"
                                         << "fault_time is missing";
        QTest::newRow("missing note") << changed([](QJsonObject &o) { o.remove("note"); }) << "note" << "missing";
        QTest::newRow("above the widest range") << changed([](QJsonObject &o) { o["bias_audio_3"] = 101; })
                                                << "bias_audio_3" << "101 is outside 10-100";
        QTest::newRow("below the widest range") << changed([](QJsonObject &o) { o["fault_time"] = 0; }) << "fault_time"
                                                << "outside 1-10";
        QTest::newRow("negative") << changed([](QJsonObject &o) { o["audio_threshold"] = -5; }) << "audio_threshold"
                                  << "outside";
        QTest::newRow("huge") << changed([](QJsonObject &o) { o["fault_current_max"] = 1e300; }) << "fault_current_max"
                              << "outside";
        QTest::newRow("tube type past the list") << changed([](QJsonObject &o) { o["tube_type_2"] = 10; })
                                                 << "tube_type_2" << "outside 0-9";
        QTest::newRow("tube type no name") << changed([](QJsonObject &o) { o["tube_type_2"] = "KT99"; })
                                           << "tube_type_2" << "\"KT99\" is not a tube type; the types are 0 none, 1 EL34";
        QTest::newRow("number as text") << changed([](QJsonObject &o) { o["bias_idle_1"] = "25"; }) << "bias_idle_1"
                                        << "must be a whole number, not a text";
        QTest::newRow("fraction") << changed([](QJsonObject &o) { o["bias_audio_1"] = 30.5; }) << "bias_audio_1"
                                  << "not 30.5";
        QTest::newRow("null") << changed([](QJsonObject &o) { o["fault_current_min"] = QJsonValue::Null; })
                              << "fault_current_min" << "not null";
        QTest::newRow("name not a text") << changed([](QJsonObject &o) { o["name"] = 7; }) << "name"
                                         << "name must be a text";
        QTest::newRow("note a list") << changed([](QJsonObject &o) { o["note"] = QJsonArray{}; }) << "note"
                                     << "not a list";
        QByteArray twice = textOf(sampleObject());
        twice.insert(twice.indexOf('\n') + 1, "    \"fault_time\": 3,\n");
        QTest::newRow("a key twice") << twice << "fault_time" << "fault_time is given twice (line 2 and line ";
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + textOf(sampleObject()) << ""
                                         << "begins with a byte-order mark (line 1)";
        QTest::newRow("not JSON") << QByteArray("{\"name\": ") << "" << "not JSON";
        QTest::newRow("a list") << QByteArray("[]") << "" << "not a JSON object";
        QTest::newRow("empty") << QByteArray() << "" << "not JSON";
    }
    void badProfilesAreRefusedWithTheKeyNamed()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, message);
        const ProfileRead read = readProfile(text);
        QVERIFY(!read.profile);
        QCOMPARE(read.key, key);
        QVERIFY2(read.error.contains(message), qPrintable(read.error));
        if (!key.isEmpty())
            QVERIFY2(read.error.startsWith(key), qPrintable(read.error));
    }

    // A file that is far too large, a FIFO or a missing file is refused, naming the file.
    void oversizedOrMissingFileIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kMaxProfileBytes + 1, ' '));
        file.close();
        ProfileRead read = readProfileFile(path);
        QVERIFY(!read.profile);
        QVERIFY2(read.error.contains(path) && read.error.contains(QLatin1StringView("larger")), qPrintable(read.error));

        // A FIFO would block the read until someone writes into it.
        const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        read = readProfileFile(fifo);
        QVERIFY(!read.profile);
        QVERIFY2(read.error.contains(QLatin1StringView("not a plain file")), qPrintable(read.error));

        read = readProfileFile(dir.filePath(QStringLiteral("none.json")));
        QVERIFY(!read.profile);
        QVERIFY(read.key.isEmpty());
        QVERIFY(read.error.contains(QLatin1StringView("none.json")));
    }

    // Old -> new, as the window shows it when a profile is applied: common modes read spread.
    void changesAreListedOldToNew()
    {
        SettingsInput before = sample().settings;
        before.bcapIndividual = false; // tubes 2-4 read as tube 1: 31 mA and type 1
        const SettingsInput after = sample().settings;
        QCOMPARE(settingsChanges(before, after),
                 (QStringList{"Bias current with audio, tube 2: 31 mA \u2192 32 mA",
                              "Bias current with audio, tube 3: 31 mA \u2192 33 mA",
                              "Bias current with audio, tube 4: 31 mA \u2192 34 mA",
                              "Tube type, tube 2: EL34 \u2192 6L6GC", "Tube type, tube 3: EL34 \u2192 KT88",
                              "Tube type, tube 4: EL34 \u2192 6CA7"}));
        QVERIFY(settingsChanges(after, after).isEmpty());
    }

    // The restricted editor's locked settings: the ones a profile would change on this module.
    void lockedChangesNameEachLockedKey()
    {
        EepromImage image{};
        SettingsProfile p = sample();
        eeprom::StoredSettings stored;
        stored.bcap = {120, 120, 120, 120};
        stored.bci = {100, 100, 100, 100};
        stored.fcMin = 12 * 4;
        stored.fcMax = 100 * 4;
        stored.faultTime = 3 * 2;
        stored.audioThreshold = 10;
        eeprom::storeSettings(image, stored);
        QCOMPARE(lockedChanges(p, image),
                 QStringList{QStringLiteral("fault_current_max: the profile has 150, the module holds 100")});
        p.settings.fcMax = 100;
        QVERIFY(lockedChanges(p, image).isEmpty()); // bias and threshold differ but are not locked
    }
};

QTEST_APPLESS_MAIN(TestSettingsProfile)
#include "test_settings_profile.moc"
