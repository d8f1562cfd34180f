// Settings profiles in the real window: the device page's settings exported, applied to another
// simulated module, unsent until Save, then written; a bad profile changes nothing and names
// its key; the folder is remembered.
#include "support/AppHarness.h"

#include "controller/ProfileActions.h"
#include "settings/SettingsProfile.h"
#include "ui/Alerts.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Found by type in the controller's Qt object tree, at whatever depth; the result is dereferenced
// directly, so the controller must already own one.
ProfileActions &profiles(AppHarness &h)
{
    return *h.controller->findChild<ProfileActions *>();
}

// Adds one for each programmer call that has "-ME" as a whole argument. contains() gives true or
// false, so a call counts once even if the argument appears twice in it.
int writeRuns(const AppHarness &h)
{
    int n = 0;
    for (const QStringList &call : h.programmerCalls())
        n += call.contains(QStringLiteral("-ME"));
    return n;
}

// Reads count bytes from first as one unsigned number, high byte first: 00 D4 31 gives 212 * 256 +
// 49 = 54321. The quint8 cast matters where char is signed, as D4 would otherwise count as
// negative.
int cells(const QByteArray &module, int first, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 256 + quint8(module.at(first + i));
    return value;
}

// The page of the connected factory module with a bench's settings typed in (common modes).
void typeBenchSettings(AppHarness &h)
{
    h.tubeType(0).selectItemAtIndex(1);
    h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
    h.field("txtBCI1").setStringValue(QStringLiteral("28"));
    h.field("txtAT").setStringValue(QStringLiteral("60"));
}

bool waitForCheck(AppHarness &h)
{
    return AppHarness::waitUntil([&] {
        const auto &check = h.controller->session().backupsAndLog().lastCheck();
        return check && check->result != WriteCheck::Pending;
    });
}

} // namespace

class TestProfileWindow : public QObject
{
    Q_OBJECT
private slots:
    void exportedProfileWritesAnotherModule()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        typeBenchSettings(h);
        const QString path = h.homeFile(QStringLiteral("bench/bench.json"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(profiles(h).exportTo(path, QStringLiteral("Bench 6L6"), QStringLiteral("ten amps")));
        QCOMPARE(profiles(h).lastFolder(), QFileInfo(path).path());
        const ProfileRead exported = readProfileFile(path);
        QVERIFY2(exported.profile, qPrintable(exported.error));
        QCOMPARE(exported.profile->settings.bcap, (std::array<int, 4>{35, 35, 35, 35}));
        QCOMPARE(exported.profile->settings.tubeType, (std::array<int, 4>{1, 1, 1, 1}));
        QCOMPARE(exported.profile->note, QStringLiteral("ten amps"));
        QCOMPARE(writeRuns(h), 0); // exporting sends nothing

        // Another module: serial 54321, its own audio threshold.
        QByteArray other = h.moduleBytes();
        other.replace(0x1A, 3, QByteArray::fromHex("00D431"));
        other[0x1E] = char(40 * 2);
        h.setModuleBytes(other);
        h.alerts.answers.append(0); // Discard the typed settings: the profile holds them
        h.link().sleuth(h.button("btnRefresh").widget());
        QVERIFY(h.waitForRun());
        QCOMPARE(h.field("txtSerial").stringValue(), QStringLiteral("54321"));
        QCOMPARE(h.field("txtAT").stringValue(), QStringLiteral("40"));

        const int alerts = h.alerts.asked.size();
        QVERIFY(profiles(h).applyFrom(path));
        QCOMPARE(h.alerts.asked.size(), alerts + 1);
        const AlertRequest &said = h.alerts.asked.last();
        QVERIFY2(said.message.contains(QStringLiteral("not sent")), qPrintable(said.message));
        for (const QString &change : {QStringLiteral("Bias current with audio, tube 3: 30 mA \u2192 35 mA"),
                                      QStringLiteral("Idle bias current, tube 1: 25 mA \u2192 28 mA"),
                                      QStringLiteral("Audio threshold: 40 \u2192 60")})
            QVERIFY2(said.informativeText.contains(change), qPrintable(said.informativeText));
        QVERIFY(h.controller->draft().hasUnsentEdits()); // the draft holds it, the module not yet
        QCOMPARE(h.controller->draft().value(eeprom::Field::BCAP4), 35);
        QCOMPARE(h.field("txtBCAP4").stringValue(), QStringLiteral("35"));
        QCOMPARE(h.tubeType(0).indexOfSelectedItem(), 1);
        QCOMPARE(writeRuns(h), 0);
        QCOMPARE(cells(h.moduleBytes(), 0x1E, 1), 40 * 2); // unsent

        h.device().doSave(h.button("btnSave").widget());
        QVERIFY(waitForCheck(h));
        QCOMPARE(h.controller->session().backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        const QByteArray written = h.moduleBytes();
        for (int tube = 0; tube < 4; ++tube) {
            QCOMPARE(cells(written, 2 * tube, 2), 35 * 4);
            QCOMPARE(cells(written, 0x08 + 2 * tube, 2), 28 * 4);
        }
        QCOMPARE(cells(written, 0x1E, 1), 60 * 2);
        QCOMPARE(cells(written, 0x1A, 3), 54321);
    }

    // An export while the write's read-back is awaited, and an apply after it, are said in the
    // status bar: the module's status and message keep what the write put there.
    void profileNoticesLeaveTheModulesMessageAlone()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        typeBenchSettings(h);
        h.device().doSave(h.button("btnSave").widget());
        QVERIFY(h.waitForRun());
        QCOMPARE(h.controller->session().runs().state(), RunState::WaitingToReadBack);
        const QString status = h.feedback().txtStatus.stringValue();
        const QString message = h.feedback().txtMessage.stringValue();
        QCOMPARE(message, QStringLiteral("Updating Device"));

        const QString path = h.homeFile(QStringLiteral("bench.json"));
        QVERIFY(profiles(h).exportTo(path, QStringLiteral("Bench"), QString()));
        QCOMPARE(h.feedback().txtMessage.stringValue(), message);
        QCOMPARE(h.feedback().txtStatus.stringValue(), status);
        QVERIFY2(h.feedback().noticeLabel()->text().startsWith(QStringLiteral("Exported the settings as profile")),
                 qPrintable(h.feedback().noticeLabel()->text()));

        QVERIFY(h.waitForRun()); // the read-back
        const QString afterReadBack = h.feedback().txtMessage.stringValue();
        QVERIFY(profiles(h).applyFrom(path));
        QCOMPARE(h.feedback().txtMessage.stringValue(), afterReadBack);
        QVERIFY(h.feedback().noticeLabel()->text().startsWith(QStringLiteral("Applied profile")));
    }

    // A profile's name is shown as the characters it is: the real alert and the notice never
    // read it as rich text, which would draw the image and read the file it names.
    void aProfilesNameShowsAsItsCharacters()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        const QString name = QStringLiteral("<img src=/dev/zero>");
        const QString path = h.homeFile(QStringLiteral("tag.json"));
        QVERIFY(profiles(h).exportTo(path, name, name));
        h.alerts.showWith = &messageBoxes();
        QStringList shown;
        QList<Qt::TextFormat> formats;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                shown.append(label->text());
                formats.append(label->textFormat());
            }
            box->defaultButton()->click();
        });
        answer.start(20);
        QVERIFY(profiles(h).applyFrom(path));
        answer.stop();
        QVERIFY2(shown.join(u'\n').contains(QStringLiteral("\u201c%1\u201d").arg(name)), qPrintable(shown.join(u'\n')));
        QVERIFY(!formats.isEmpty());
        for (const Qt::TextFormat format : formats)
            QCOMPARE(format, Qt::PlainText);
        QVERIFY(h.feedback().noticeLabel()->text().contains(name));
        QCOMPARE(h.feedback().noticeLabel()->textFormat(), Qt::PlainText);
    }

    void badProfilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        SettingsProfile good{QStringLiteral("p"), QString(), {}};
        good.settings.bcap.fill(30);
        good.settings.bci.fill(25);
        good.settings.fcMin = 10;
        good.settings.fcMax = 100;
        good.settings.faultTime = 1;
        good.settings.audioThreshold = 50;
        good.settings.tubeType.fill(1);
        const QJsonObject object = QJsonDocument::fromJson(profileJson(good)).object();
        const auto with = [&object](const std::function<void(QJsonObject &)> &change) {
            QJsonObject o = object;
            change(o);
            return QJsonDocument(o).toJson();
        };
        QTest::newRow("unknown key") << with([](QJsonObject &o) { o["serial"] = 12345; }) << "serial";
        QTest::newRow("missing key") << with([](QJsonObject &o) { o.remove("bias_idle_2"); }) << "bias_idle_2";
        QTest::newRow("out of range") << with([](QJsonObject &o) { o["fault_current_max"] = 900; }) << "fault_current_max";
        QTest::newRow("no such tube type") << with([](QJsonObject &o) { o["tube_type_1"] = "EL99"; }) << "tube_type_1";
        if (Restrictions::ofBuild().restrictedEditor)
            QTest::newRow("locked setting") << with([](QJsonObject &o) { o["fault_time"] = 3; }) << "fault_time";
    }
    void badProfilesChangeNothing()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        const QString path = h.homeFile(QStringLiteral("bad.json"));
        h.writeHomeFile(QStringLiteral("bad.json"), text);
        const QString before = QString::fromUtf8(profileJson(profileFromInput({}, {}, h.device().settingsInWindow())));
        QVERIFY(!profiles(h).applyFrom(path));
        QVERIFY2(h.alerts.asked.last().informativeText.contains(key), qPrintable(h.alerts.asked.last().informativeText));
        QCOMPARE(QString::fromUtf8(profileJson(profileFromInput({}, {}, h.device().settingsInWindow()))), before);
        QVERIFY(!h.controller->draft().hasUnsentEdits());
        QCOMPARE(writeRuns(h), 0);
    }

    // Export and Apply ask for the file through the window's chooser, in the folder last used:
    // Cancel writes and changes nothing; a file chosen is written there, or applied from there.
    void choosersAskForTheFileAndCancelChangesNothing()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        typeBenchSettings(h);
        const QString message = h.feedback().txtMessage.stringValue();
        const QString filter = QStringLiteral("Settings profiles (*.json);;All files (*)");

        QVERIFY(!profiles(h).exportAs(QStringLiteral("Bench 6L6"), QStringLiteral("ten amps"))); // cancelled
        QCOMPARE(h.alerts.savesAsked.size(), 1);
        QCOMPARE(h.alerts.savesAsked[0].title, QStringLiteral("Export Settings"));
        QCOMPARE(h.alerts.savesAsked[0].suggested, QDir(h.home.path()).filePath(QStringLiteral("bench-6l6.json")));
        QCOMPARE(h.alerts.savesAsked[0].filter, filter);
        QCOMPARE(QDir(h.home.path()).entryList({QStringLiteral("*.json")}, QDir::Files), QStringList());
        QCOMPARE(h.feedback().txtMessage.stringValue(), message);
        QVERIFY(h.alerts.asked.isEmpty());

        const QString path = h.homeFile(QStringLiteral("bench/chosen.json"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        h.alerts.filesChosen = {path};
        QVERIFY(profiles(h).exportAs(QStringLiteral("Bench 6L6"), QStringLiteral("ten amps")));
        const ProfileRead exported = readProfileFile(path);
        QVERIFY2(exported.profile, qPrintable(exported.error));
        QCOMPARE(exported.profile->name, QStringLiteral("Bench 6L6"));
        QCOMPARE(exported.profile->settings.bcap, (std::array<int, 4>{35, 35, 35, 35}));
        // The next chooser starts in the folder the profile went to.
        QVERIFY(!profiles(h).exportAs(QStringLiteral("Other"), QString()));
        QCOMPARE(h.alerts.savesAsked.last().suggested, QFileInfo(path).dir().filePath(QStringLiteral("other.json")));

        // Apply: the typed settings are sent first, so the profile's are the module's; then the
        // draft is edited away from them.
        h.device().doSave(h.button("btnSave").widget());
        QVERIFY(waitForCheck(h));
        h.field("txtBCAP1").setStringValue(QStringLiteral("31"));
        const SettingsInput typed = h.controller->draft().input(h.controller->restrictions());
        const int alerts = h.alerts.asked.size();
        profiles(h).applySettings(); // cancelled
        QCOMPARE(h.alerts.filesAsked.size(), 1);
        QCOMPARE(h.alerts.filesAsked[0].title, QStringLiteral("Apply Settings"));
        QCOMPARE(h.alerts.filesAsked[0].folder, QFileInfo(path).path());
        QCOMPARE(h.alerts.filesAsked[0].filter, filter);
        QCOMPARE(h.alerts.asked.size(), alerts);
        QCOMPARE(h.controller->draft().input(h.controller->restrictions()).bcap, typed.bcap);

        h.alerts.filesChosen = {path};
        profiles(h).applySettings();
        QCOMPARE(h.alerts.asked.size(), alerts + 1);
        QVERIFY2(h.alerts.asked.last().informativeText.contains(
                     QStringLiteral("Bias current with audio, tube 1: 31 mA \u2192 35 mA")),
                 qPrintable(h.alerts.asked.last().informativeText));
        QCOMPARE(h.controller->draft().value(eeprom::Field::BCAP1), 35);
    }

    // Without a module read there are no settings to export or to put a profile into.
    void nothingWithoutAModule()
    {
        // The window is started but connectModule() is left out, so no settings have been read.
        // The refusal must come before the file is created, and must say why.
        AppHarness h;
        h.start();
        QVERIFY(!profiles(h).exportTo(h.homeFile(QStringLiteral("p.json")), QStringLiteral("p"), QString()));
        QVERIFY(!QFile::exists(h.homeFile(QStringLiteral("p.json"))));
        QVERIFY(h.alerts.asked.last().message.contains(QStringLiteral("Connect to a module first")));
    }
};

// Supplies main() with the application object the window needs. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestProfileWindow)
#include "test_profile_window.moc"
