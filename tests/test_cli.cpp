// The command-line tool as a bench script runs it: the built halvorix-cli against the simulated
// module in a scratch home, judged by its exit status, what it prints, and what the simulated
// module, the hex file and the history file hold afterwards.
#include "base/ProcessSafety.h"
#include "eeprom/HexReader.h"
#include "eeprom/HexWriter.h"
#include "history/HistoryCsv.h"
#include "settings/Restrictions.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The build passes in the path of the tool it made. The tests start that program as a separate
// process, so its exit status and both output streams are the real ones.
constexpr char kTool[] = HALVORIX_CLI_PATH;

// Tube types for all four tubes, which the restricted build requires for every write.
// Type 1 (EL34) for every tube, by number and by name in any case.
const QStringList kAllTubeTypes{"--tube-type", "1=1", "--tube-type", "2=EL34", "--tube-type", "3=el34", "--tube-type", "4=1"};

// What one run of the tool left behind. The output stays as raw bytes because JSON is parsed from
// it and CSV is compared byte for byte, while the messages are decoded as text.
struct Result {
    // Stays at -1 when the tool had to be killed or died from a signal, a value that no expected
    // status equals.
    int exitCode = -1;
    QByteArray out;
    QString err;
    qint64 elapsedMs = 0;
};

// For Bench::run: HALVORIX_PK2CMD left unset.
const QString kNoProgrammerSet = QStringLiteral("unset");

// One scratch home with its own simulated module.
class Bench
{
public:
    // The simulator makes its factory module on first use: made here, so a test sees it unchanged.
    Bench()
    {
        // The folder has to exist before the simulator starts, since its state file is kept there.
        QDir().mkpath(home_.filePath("sim"));
        QProcess sim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PK2CMD_SIM_STATE", file("sim/module.hex"));
        // A fault or a log path inherited from the caller's environment is dropped. Otherwise the
        // factory module could come out damaged, or this first run could be written to a log
        // outside the bench.
        env.remove("PK2CMD_SIM_FAULT");
        env.remove("PK2CMD_SIM_LOG");
        sim.setProcessEnvironment(env);
        // This run has no log of its own, so calls() later holds only the runs the tool itself
        // made.
        sim.start(HALVORIX_SIM_PATH, {"/PPIC16F883", "-GE0-7F"});
        sim.waitForFinished(10'000);
    }

    QString file(const QString &name) const { return home_.filePath(name); }

    // during, when given, is called once the tool has started (the tool leads a process group of its own).
    Result run(const QStringList &arguments, const QString &fault = {}, const QString &programmer = {},
               const std::function<void(QProcess &)> &during = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", homeOverride_.isEmpty() ? home_.path() : homeOverride_);
        env.insert("XDG_CONFIG_HOME", file(".config"));
        env.insert("XDG_DATA_HOME", file(".local/share"));
        if (programmer == kNoProgrammerSet)
            env.remove("HALVORIX_PK2CMD");
        else
            env.insert("HALVORIX_PK2CMD", programmer.isEmpty() ? QString(HALVORIX_SIM_PATH) : programmer);
        env.insert("PK2CMD_SIM_STATE", file("sim/module.hex"));
        env.insert("PK2CMD_SIM_LOG", file("sim/calls.log"));
        env.remove("PK2CMD_SIM_FAULT");
        if (!fault.isEmpty())
            env.insert("PK2CMD_SIM_FAULT", fault);
        if (onConsole_)
            env.remove("XDG_RUNTIME_DIR");
        QProcess tool;
        tool.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        tool.setChildProcessModifier([] { ::setpgid(0, 0); });
        tool.start(kTool, arguments);
        if (during && tool.waitForStarted())
            during(tool);
        Result result;
        if (!tool.waitForFinished(90'000)) {
            tool.kill();
            tool.waitForFinished();
            return result;
        }
        result.elapsedMs = clock.elapsed();
        result.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        result.out = tool.readAllStandardOutput();
        result.err = QString::fromUtf8(tool.readAllStandardError());
        return result;
    }

    void setHome(const QString &home) { homeOverride_ = home; }
    // As from a console outside a desktop session: no XDG_RUNTIME_DIR.
    void setOnConsole(bool onConsole) { onConsole_ = onConsole; }

    // The module's 128 cells from the simulator's state file (16 lines of 8 hex bytes).
    QByteArray module() const
    {
        QByteArray cells;
        // Line breaks are folded into single blanks first, so all rows split into one list of hex
        // words. An absent state file gives no cells at all.
        for (const QByteArray &word : read("sim/module.hex").simplified().split(' '))
            if (!word.isEmpty())
                cells.append(char(word.toUInt(nullptr, 16)));
        return cells;
    }
    // Reads count cells from first as one big-endian number: the bytes 00 8C at 0x02 give 140,
    // which is 35 mA in quarter mA. The cells have to exist, because the access does not extend
    // the array.
    int cells(int first, int count) const
    {
        const QByteArray m = module();
        int value = 0;
        for (int i = 0; i < count; ++i)
            value = value * 256 + quint8(m.at(first + i));
        return value;
    }

    QByteArray read(const QString &name) const
    {
        QFile f(file(name));
        // A file that does not exist or cannot be opened reads as empty, so the tests can use an
        // empty result to show that no history was written.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString &name, const QByteArray &bytes) const
    {
        // Replaces the whole file. The folder is not created here, so a test that writes below
        // .config or .local has to make it first.
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The last outcome the verification log holds ("verified", "verify failed", ...).
    QString lastLogged() const
    {
        // Each log line has fields separated by tabs, and the fifth is the outcome. Lines are
        // appended, so the last one belongs to the latest write; an empty log gives an empty text.
        const QStringList lines = QString::fromUtf8(read(".local/share/Halvorix/verification.log")).split('\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last().split('\t').value(4);
    }
    // A backup of the module as it is now, changed by edit, written as Intel HEX.
    QString backupWith(const std::function<void(EepromImage &)> &edit) const
    {
        // Starts from the module's present cells, so the edit has to touch only what the test is
        // about and the other settings, counters and serial number still match the module.
        EepromImage image{};
        const QByteArray m = module();
        for (int cell = 0; cell < m.size(); ++cell)
            image[std::size_t(cell)] = quint8(m.at(cell));
        edit(image);
        // The name is fixed: a second call on the same bench overwrites the first backup, and the
        // restore test expects this name in the history note.
        const QString path = file("backup.hex");
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(eeprom::hexText(image).toUtf8()) < 0)
            qWarning("cannot write the backup");
        return path;
    }

    // Sets cells of the simulated module (its state file), e.g. another serial number.
    void setCells(int first, const QByteArray &bytes) const
    {
        // Bytes are exchanged one for one, so the module keeps its 128 cells. The state file is
        // then rebuilt as 16 rows of eight upper-case hex values, the layout module() reads.
        QByteArray m = module();
        m.replace(first, bytes.size(), bytes);
        QByteArray text;
        for (int row = 0; row < 16; ++row)
            text += m.mid(row * 8, 8).toHex(' ').toUpper() + '\n';
        write("sim/module.hex", text);
    }
    // The newest record is the first line of the history. An empty history gives a list with one
    // empty text, which is why the callers use value() for single fields.
    QStringList newestRecord() const { return QString::fromUtf8(read("halvorix.txt")).section('\n', 0, 0).split('|'); }
    // The simulator's argument words of each run, joined by blanks.
    QStringList calls() const
    {
        // The simulator logs one line for each run, with tabs between its arguments. When no run
        // was made there is no log and the list is empty.
        QStringList out;
        for (const QString &line : QString::fromUtf8(read("sim/calls.log")).split('\n', Qt::SkipEmptyParts))
            out.append(line.split('\t').join(' '));
        return out;
    }

private:
    QTemporaryDir home_;
    QString homeOverride_;
    bool onConsole_ = false;
};

// True while the process runs: one that has ended stays a zombie until its parent (which may
// never do so) reaps it.
bool runs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    const QByteArray state = text.mid(text.lastIndexOf(')') + 2, 1);
    return !text.isEmpty() && state != "Z" && state != "X";
}

// Big-endian cells, as the module keeps its values.
void setCells(EepromImage &image, int cell, int width, int value)
{
    // Filled from the last cell backwards, with the lowest byte taken off each time: 54321 in
    // three cells becomes 00 D4 31. A value too large for its width would lose its upper bytes.
    for (int i = width - 1; i >= 0; --i, value /= 256)
        image[std::size_t(cell + i)] = std::uint32_t(value % 256);
}

QJsonObject jsonObject(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // Only a warning, since a helper that returns a value cannot use the test macros. The caller
    // gets an empty object, so its comparisons fail and the warning shows the text that was
    // printed.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qWarning("not one JSON object: %s", text.constData());
    return doc.object();
}

// A profile as a bench keeps it: the values `read --json` printed, under the same names, and
// the tube types, with a name and a note.
QByteArray profileFrom(const QJsonObject &read, const std::array<int, 4> &tubeTypes)
{
    QJsonObject profile{{"name", "Bench 6L6"}, {"note", "ten amps, Friday"}};
    // Only the writable settings are copied. The serial number, version and counters that a read
    // also prints stay out, because a profile with total_hours in it is refused.
    for (const char *key : {"bias_audio_1", "bias_audio_2", "bias_audio_3", "bias_audio_4", "bias_idle_1", "bias_idle_2",
                            "bias_idle_3", "bias_idle_4", "fault_current_min", "fault_current_max", "fault_time",
                            "audio_threshold"})
        profile[key] = read[key];
    // The array counts from 0 and the keys from 1, so the first entry becomes tube_type_1.
    for (int tube = 0; tube < 4; ++tube)
        profile[QString("tube_type_%1").arg(tube + 1)] = tubeTypes[tube];
    return QJsonDocument(profile).toJson();
}

// The text of a PDF file, as pdftotext gives it (scripts/setup.sh --test installs it).
QString pdfText(const QString &path)
{
    QProcess pdftotext;
    // The final dash sends the text to standard output. The layout option keeps a label and its
    // value on one line but pads them with blanks, which the caller has to remove.
    pdftotext.start("pdftotext", {"-layout", path, "-"});
    if (!pdftotext.waitForFinished(30'000) || pdftotext.exitCode() != 0)
        qWarning("pdftotext failed on %s: %s", qPrintable(path), qPrintable(pdftotext.errorString()));
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// One history line of 24 fields. The values from the version onwards equal the factory module's,
// including 1234 total hours as 666 with audio plus 568 idle, so a test can vary only serial, name
// and notes.
QString record(const QString &serial, const QString &amp, const QString &notes)
{
    return QString("2026-01-02 03:04:05 +0000|%1|3|%2|%3|30|30|30|30|25|25|25|25|10|100|1|50|1234|666|568|1|0|2|0\n")
        .arg(serial, amp, notes);
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void readPrintsTheFactoryModule()
    {
        Bench bench;
        // The name is the newest record's for the module's serial, not the newest record's.
        bench.write("halvorix.txt", (record("999", "Other amp", "") + record("12345", "Bench amp", "")
                                     + record("12345", "Older name", ""))
                                        .toUtf8());
        const Result json = bench.run({"read", "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonObject expected{
            {"serial", 12345},       {"version", 3},          {"amp_name", "Bench amp"},
            {"bias_audio_1", 30},    {"bias_audio_2", 30},    {"bias_audio_3", 30},
            {"bias_audio_4", 30},    {"bias_idle_1", 25},     {"bias_idle_2", 25},
            {"bias_idle_3", 25},     {"bias_idle_4", 25},     {"fault_current_min", 10},
            {"fault_current_max", 100}, {"fault_time", 1},    {"audio_threshold", 50},
            {"total_hours", 1234},   {"audio_hours", 666},    {"idle_hours", 568},
            {"fault_count_1", 1},    {"fault_count_2", 0},    {"fault_count_3", 2},
            {"fault_count_4", 0},
        };
        // The whole objects are compared, so an extra key, a dropped key or a number printed as
        // text fails as well as a wrong value.
        QCOMPARE(jsonObject(json.out), expected);
        QVERIFY2(json.err.isEmpty(), qPrintable(json.err));

        const Result text = bench.run({"read"});
        QCOMPARE(text.exitCode, 0);
        const QString out = QString::fromUtf8(text.out);
        // These are patterns: the blank followed by a plus sign accepts one or more blanks, so the
        // width of the columns can change without breaking the test.
        for (const char *line : {"bias_idle_4 +25 mA", "fault_time +1 s", "total_hours +1234 h", "amp_name +Bench amp"})
            QVERIFY2(out.contains(QRegularExpression(QString::fromLatin1(line))), line);
        // One programmer run for each of the two reads, and no programming argument in either.
        QCOMPARE(bench.calls(), QStringList({"/PPIC16F883 -GE0-7F", "/PPIC16F883 -GE0-7F"}));
        QVERIFY(!QFile::exists(bench.file("halvorix.hex"))); // a read writes no files
    }

    void writeChangesOnlyTheGivenValues()
    {
        Bench bench;
        const QByteArray before = bench.module();
        // The three settings lie in different parts of the module: two in the mirrored bias block
        // and one outside it. The bar in the note is there because it is also the history's field
        // separator.
        const Result result = bench.run(QStringList{"write", "bias_audio_2=35", "bias_idle_3=28", "audio_threshold=60",
                                                    "--json", "--notes", "bench 2 | retubed", "--amp-name", "AMP-7"}
                                        + kAllTubeTypes);
        QCOMPARE(result.exitCode, 0);
        // One line on standard error: the read-back's verdict, with the time it was checked.
        static const QRegularExpression verified(QStringLiteral("^Written and verified at \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n$"));
        QVERIFY2(verified.match(result.err).hasMatch(), qPrintable(result.err));
        const QJsonObject shown = jsonObject(result.out); // the values read back
        QCOMPARE(shown["bias_audio_2"].toInt(), 35);
        QCOMPARE(shown["bias_audio_1"].toInt(), 30);
        QCOMPARE(shown["bias_idle_3"].toInt(), 28);
        QCOMPARE(shown["amp_name"].toString(), "AMP-7");

        // Quarter-mA, big-endian, with the bias block's two mirrors; tube 1 and the rest as before.
        for (int block : {0x00, 0x40, 0x50}) {
            QCOMPARE(bench.cells(block + 0x02, 2), 35 * 4);
            QCOMPARE(bench.cells(block + 0x0C, 2), 28 * 4);
            QCOMPARE(bench.cells(block + 0x00, 2), 30 * 4);
        }
        QCOMPARE(bench.cells(0x1E, 1), 60 * 2);
        const QByteArray after = bench.module();
        // The upper cells, where the fault counters sit at 0x6A to 0x6D, must come through byte
        // for byte. A write that sent zeros for cells it does not know would show here.
        for (int cell = 0x60; cell < 0x80; ++cell)
            QCOMPARE(after.at(cell), before.at(cell));
        QCOMPARE(bench.cells(0x38, 3), 1234);

        // A write takes exactly three runs in this order: read the module, program it from the hex
        // file, read it back. The values shown and the verdict depend on the last one.
        QCOMPARE(bench.calls(), QStringList({"/PPIC16F883 -GE0-7F", "/PPIC16F883 -ME -F" + bench.file("halvorix.hex"),
                                             "/PPIC16F883 -GE0-7F"}));
        const QStringList newest = bench.newestRecord();
        // The time stamp in front is skipped because it changes with each run. The bar in the note
        // has become a blank, so with the blanks around it there are three between the words.
        QCOMPARE(newest.mid(1, 12), QStringList({"12345", "3", "AMP-7", "bench 2   retubed", "30", "35", "30", "30",
                                                 "25", "25", "28", "25"}));
        QCOMPARE(newest.value(16), "60");

        // The next write takes the amplifier name from the history.
        QCOMPARE(bench.run(QStringList{"write", "bias_audio_4=31"} + kAllTubeTypes).exitCode, 0);
        // This write gave no name, so AMP-7 can only have come from the record of the write
        // before.
        QCOMPARE(bench.newestRecord().value(3), "AMP-7");
        QCOMPARE(bench.cells(0x06, 2), 31 * 4);
    }

    void refusedValuesSendNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("messages"); // every failing check's, tube 1 first
        const QString idle = Restrictions::ofBuild().restrictedEditor ? "10-30" : "10-100";
        QTest::newRow("tube 1 out of its type's range")
            << (QStringList{"write", "bias_audio_1=51"} + kAllTubeTypes)
            << QStringList{"bias_audio_1=51 is outside 20-50 mA, the range of tube 1's type (EL34)."};
        QTest::newRow("two checks fail")
            << (QStringList{"write", "bias_audio_3=5", "bias_idle_2=200"} + kAllTubeTypes)
            << QStringList{"bias_audio_3=5 is outside 20-50 mA, the range of tube 3's type (EL34).",
                           "bias_idle_2=200 is outside " + idle + " mA."};
        QTest::newRow("two tubes out of range")
            << (QStringList{"write", "bias_audio_4=60", "bias_audio_1=51"} + kAllTubeTypes)
            << QStringList{"bias_audio_1=51 is outside 20-50 mA, the range of tube 1's type (EL34).",
                           "bias_audio_4=60 is outside 20-50 mA, the range of tube 4's type (EL34)."};
        if (Restrictions::ofBuild().restrictedEditor) {
            const QString types = "(0 none, 1 EL34, 2 6L6GC, 3 KT88, 4 6550, 5 EL84, 6 6V6GT, 7 KT66, 8 KT77, 9 6CA7)";
            const auto needs = [&types](int tube) {
                return QString("tube %1 needs a tube type in this build: give --tube-type %1=TYPE %2, or tube_type_%1 in "
                               "the profile.")
                    .arg(tube)
                    .arg(types);
            };
            QTest::newRow("no tube types") << QStringList{"write", "bias_audio_1=30", "--tube-type", "1=2"}
                                           << QStringList{needs(2), needs(3), needs(4)};
            QTest::newRow("locked fault time")
                << (QStringList{"write", "fault_time=2"} + kAllTubeTypes)
                << QStringList{"fault_time is locked in this build (restricted editor) and cannot be written."};
        } else {
            QTest::newRow("fault currents the wrong way round")
                << QStringList{"write", "fault_current_min=100", "fault_current_max=50"}
                << QStringList{"fault_current_min=100 must be below fault_current_max=50."};
            QTest::newRow("fault currents too close")
                << QStringList{"write", "fault_current_min=48", "fault_current_max=50"}
                << QStringList{"fault_current_max=50 must be at least 5 mA above fault_current_min=48."};
        }
    }
    void refusedValuesSendNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, messages);
        Bench bench;
        const QByteArray before = bench.module();
        const Result result = bench.run(arguments);
        QCOMPARE(result.exitCode, 1);
        QStringList said = result.err.split('\n', Qt::SkipEmptyParts);
        said.removeAll("Nothing was sent to the module.");
        QCOMPARE(said, messages);
        QVERIFY(result.out.isEmpty());
        QCOMPARE(bench.module(), before);
        QVERIFY(!bench.calls().join(' ').contains("-ME"));
        QVERIFY(bench.read("halvorix.txt").isEmpty());
    }

    // The settings of one module, kept as a profile, go onto another module whole; words win.
    void profileWritesAnotherModule()
    {
        Bench first;
        QCOMPARE(first.run(QStringList{"write", "bias_audio_2=35", "bias_idle_3=28", "audio_threshold=60"} + kAllTubeTypes)
                     .exitCode,
                 0);
        const Result read = first.run({"read", "--json"});
        QCOMPARE(read.exitCode, 0);
        const QJsonObject values = jsonObject(read.out);

        Bench second;
        // 0x00D431 is 54321. With a serial number different from the factory one, the test shows
        // that a profile can be moved between modules and that the written module keeps its own
        // identity.
        second.setCells(0x1A, QByteArray::fromHex("00D431")); // serial 54321
        // Type 2 for all tubes, so that the type 1 given for tube 4 on the command line can be
        // told apart in the log.
        second.write("bench.json", profileFrom(values, {2, 2, 2, 2}));
        const Result written = second.run({"write", "--profile", second.file("bench.json"), "--expect-serial", "54321",
                                           "bias_audio_4=41", "--tube-type", "4=1", "--json"});
        QVERIFY2(written.exitCode == 0, qPrintable(written.err));
        const QJsonObject after = jsonObject(written.out);
        QCOMPARE(after["serial"].toInt(), 54321);
        // Compared with what the first module printed and not with fixed numbers. bias_audio_4 is
        // left out because the command line overrides it.
        for (const char *key : {"bias_audio_1", "bias_audio_2", "bias_audio_3", "bias_idle_3", "fault_current_max",
                                "fault_time", "audio_threshold"})
            QVERIFY2(after[key] == values[key], key);
        QCOMPARE(after["bias_audio_4"].toInt(), 41); // the word over the profile
        QCOMPARE(second.cells(0x02, 2), 35 * 4);
        QCOMPARE(second.cells(0x1E, 1), 60 * 2);
        QCOMPARE(second.cells(0x38, 3), 1234); // counters as they were
        // No note was given, so the record's note is made from the profile's name; the profile's
        // own note text is not what is recorded.
        QCOMPARE(second.newestRecord().value(4), "Profile: Bench 6L6");
        // The tube types of the write: the profile's, tube 4's from --tube-type.
        const QString types = QString::fromUtf8(second.read(".local/share/Halvorix/tube-types.log")).trimmed();
        // The log line ends with the serial number and the four types in tube order, which shows
        // that the command line replaced one type and left the profile's other three.
        QVERIFY2(types.endsWith("\t54321\t2 2 2 1"), qPrintable(types));
    }

    void badProfilesSendNothing_data()
    {
        QTest::addColumn<QByteArray>("profile"); // empty: no file at all
        QTest::addColumn<QStringList>("more");   // further words
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        const QJsonObject good = jsonObject(profileFrom(QJsonObject{{"bias_audio_1", 30}, {"bias_audio_2", 30},
                                                              {"bias_audio_3", 30}, {"bias_audio_4", 30},
                                                              {"bias_idle_1", 25}, {"bias_idle_2", 25},
                                                              {"bias_idle_3", 25}, {"bias_idle_4", 25},
                                                              {"fault_current_min", 10}, {"fault_current_max", 100},
                                                              {"fault_time", 1}, {"audio_threshold", 50}},
                                                  {1, 1, 1, 1}));
        const auto with = [&good](const char *key, const QJsonValue &value) {
            QJsonObject o = good;
            if (value.isUndefined())
                o.remove(key);
            else
                o[key] = value;
            return QJsonDocument(o).toJson();
        };
        QTest::newRow("unknown key") << with("total_hours", 0) << QStringList() << 1 << "total_hours is not a profile key";
        QTest::newRow("missing key") << with("bias_idle_2", QJsonValue::Undefined) << QStringList() << 1
                                     << "bias_idle_2 is missing";
        QTest::newRow("out of range") << with("audio_threshold", 250) << QStringList() << 1
                                      << "audio_threshold: 250 is outside 1-100";
        QTest::newRow("no such tube type") << with("tube_type_3", "KT99") << QStringList() << 1
                                           << "tube_type_3: \"KT99\" is not a tube type";
        QTest::newRow("fails the checks") << with("bias_audio_1", 60) << QStringList() << 1
                                          << "bias_audio_1=60 is outside 20-50 mA";
        QTest::newRow("another module") << QJsonDocument(good).toJson()
                                        << QStringList{"--expect-serial", "777"} << 1
                                        << "The module's serial number is 12345, not 777 (--expect-serial).";
        QTest::newRow("no such file") << QByteArray() << QStringList() << 3 << "Cannot read the profile";
        if (Restrictions::ofBuild().restrictedEditor)
            QTest::newRow("locked setting") << with("fault_time", 2) << QStringList() << 1
                                            << "fault_time: the profile has 2, the module holds 1: locked";
    }
    void badProfilesSendNothing()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QStringList, more);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        Bench bench;
        if (!profile.isEmpty())
            bench.write("bench.json", profile);
        const QByteArray before = bench.module();
        const Result result = bench.run(QStringList{"write", "--profile", bench.file("bench.json")} + more);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(said), qPrintable(result.err));
        QVERIFY2(result.err.contains("Nothing was sent to the module."), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QCOMPARE(bench.module(), before);
        QVERIFY(!bench.calls().join(' ').contains("-ME"));
        QVERIFY(bench.read("halvorix.txt").isEmpty());
    }

    // The support bundle holds exactly what its manifest lists, read back by tar: the module's own
    // records, backups and dump, the programmer's runs, and nothing else of the home folder.
    void bundleHoldsExactlyItsManifest()
    {
        Bench bench;
        QCOMPARE(bench.run(QStringList{"write", "bias_idle_1=22", "--notes", "bundle me"} + kAllTubeTypes).exitCode, 0);
        QFile history(bench.file("halvorix.txt"));
        QVERIFY(history.open(QIODevice::Append));
        history.write("2020-01-01 00:00:00 +0000|777|3|Other amp|not this one|30|30|30|30|25|25|25|25|10|100|1|50|0|0|0|0|0|0|0\n");
        history.close();
        QDir().mkpath(bench.file(".config/Halvorix"));
        bench.write(".config/Halvorix/Halvorix.conf", "[report]\nshopName=Valve Shop Ltd\n");
        bench.write("private-notes.txt", "not for the maker\n");

        const Result made = bench.run({"bundle", bench.file("out/bundle.tar.gz"), "--serial", "12345"});
        QCOMPARE(made.exitCode, 3); // its folder does not exist: refused, nothing left
        QVERIFY2(made.err.contains("out/bundle.tar.gz"), qPrintable(made.err));
        QVERIFY(!QFileInfo::exists(bench.file("out")));
        const Result bundle = bench.run({"bundle", bench.file("bundle.tar.gz"), "--serial", "12345"});
        QVERIFY2(bundle.exitCode == 0, qPrintable(bundle.err));
        QCOMPARE(QDir(bench.file("")).entryList({"bundle.tar.gz*"}, QDir::Files | QDir::Hidden), QStringList{"bundle.tar.gz"});

        QProcess tar;
        tar.start("tar", {"-xzf", bench.file("bundle.tar.gz"), "-C", bench.file("sim")});
        QVERIFY(tar.waitForFinished(30'000) && tar.exitCode() == 0);
        const QString root = bench.file("sim/halvorix-support/");
        const QByteArray manifest = bench.read("sim/halvorix-support/MANIFEST.txt");
        QCOMPARE(bundle.out, manifest); // the tool prints what it wrote
        QMap<QString, qint64> listed;
        for (const QByteArray &line : manifest.split('\n').mid(1))
            if (!line.isEmpty())
                listed.insert(QString::fromUtf8(line.split('\t').value(0)), line.split('\t').value(1).toLongLong());
        QMap<QString, qint64> found;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            found.insert(QDir(root).relativeFilePath(file.filePath()), file.size());
        }
        listed.insert("MANIFEST.txt", manifest.size());
        QCOMPARE(found, listed);

        const auto entry = [&](const QString &name) { return bench.read("sim/halvorix-support/" + name); };
        QVERIFY(entry("program.txt").contains("Qt: " + QByteArray(qVersion())));
        QVERIFY(entry("programmer-version.txt").contains("Version: 1.20.00"));
        QCOMPARE(entry("settings/Halvorix.conf"), QByteArray("[report]\nshopName=Valve Shop Ltd\n"));
        const QByteArray records = entry("module-12345/history.txt");
        QVERIFY(records.contains("bundle me"));
        QVERIFY(!records.contains("Other amp"));
        QCOMPARE(entry("module-12345/history.txt").count('\n'), 1);
        QVERIFY(entry("verification.log").contains("\t12345\t"));
        // The newest backup, the image sent: idle bias of tube 1 22 mA (88 quarter mA) at cells 0x08-0x09.
        QVERIFY(entry("module-12345/last-dump.txt").contains("\n0008 00  58  00  64  "));
        int runs = 0, sent = 0;
        for (auto i = listed.cbegin(); i != listed.cend(); ++i) {
            if (i.key().startsWith("programmer-runs/")) {
                ++runs;
                const QByteArray run = entry(i.key());
                QVERIFY2(run.startsWith("$ ") && run.contains("/PPIC16F883") && run.contains("[exit status 0, "), run);
            }
            sent += i.key().endsWith("-sent.hex");
        }
        QCOMPARE(runs, 3); // the write's read, programming and read-back
        QCOMPARE(sent, 1);
        for (const QByteArray &text : {QByteArray("not for the maker"), QByteArray("halvorix.hex")})
            for (auto i = listed.cbegin(); i != listed.cend(); ++i)
                QVERIFY2(!entry(i.key()).contains(text) || i.key().startsWith("programmer-runs/"), qPrintable(i.key()));
    }

    // The service report as a PDF, without a window: the module as the files know it after a
    // write, and the shop's details from the program's settings.
    void reportWritesThePdf()
    {
        Bench bench;
        QCOMPARE(bench.run(QStringList{"write", "bias_idle_1=22", "--amp-name", "Bench <amp> & co", "--notes",
                                       "new tubes"}
                           + kAllTubeTypes)
                     .exitCode,
                 0);
        QDir().mkpath(bench.file(".config/Halvorix"));
        bench.write(".config/Halvorix/Halvorix.conf", "[report]\nshopName=Valve Shop Ltd\ntechnician=Ann Example\n");
        // Started from a console, neither the tool nor the report's printer has Qt warn of anything.
        bench.setOnConsole(true);
        const Result report = bench.run({"report", "--serial", "12345", "--pdf", bench.file("report.pdf")});
        bench.setOnConsole(false);
        QVERIFY2(report.exitCode == 0, qPrintable(report.err));
        QVERIFY2(report.err.isEmpty(), qPrintable(report.err));
        QVERIFY(bench.read("report.pdf").startsWith("%PDF"));
        // Compared without blanks, which the layout spreads, and with ligatures ("ﬁ") spelt out.
        const QString text = pdfText(bench.file("report.pdf")).normalized(QString::NormalizationForm_KC).remove(' ');
        for (const char *words : {"12345", "Bench <amp> & co", "Valve Shop Ltd", "Technician: Ann Example",
                                  "Idle bias current, tube 1 22 mA", "Idle bias current, tube 2 25 mA",
                                  "Bias current with audio, tube 4 30 mA", "Fault time 1 s", "Total service hours 1234 h",
                                  "Written and verified at", "new tubes", "EL34"})
            QVERIFY2(text.contains(QString::fromUtf8(words).remove(' ')), qPrintable(QString("%1 not in: %2").arg(words, text)));
        QCOMPARE(bench.calls().size(), 3); // the write's read, program and read-back; the report ran none

        // A serial nothing is known of writes no file; a file that cannot be written says so.
        const Result unknown = bench.run({"report", "--serial", "777", "--pdf", bench.file("none.pdf")});
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY2(unknown.err.contains("serial number 777"), qPrintable(unknown.err));
        QVERIFY(!QFile::exists(bench.file("none.pdf")));
        const Result unwritable = bench.run({"report", "--serial", "12345", "--pdf", bench.file("no/such/dir/r.pdf")});
        QCOMPARE(unwritable.exitCode, 3);
        QVERIFY2(unwritable.err.contains("no/such/dir/r.pdf"), qPrintable(unwritable.err));
    }

    void resetClearsOneCounter_data()
    {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("note");
        // The rows cover both widths: the hour counters take three cells, while a fault counter
        // takes one. Counter 3 is at 0x6C, two cells after counter 1 at 0x6A.
        QTest::newRow("total hours") << "total_hours" << 0x38 << 3 << "Resetting Total Service Hours";
        QTest::newRow("audio hours") << "audio_hours" << 0x3B << 3 << "Resetting Driven With Audio";
        QTest::newRow("fault counter 3") << "fault_count_3" << 0x6C << 1 << "Resetting Fault on Tube 3";
    }
    void resetClearsOneCounter()
    {
        QFETCH(QString, counter);
        QFETCH(int, cell);
        QFETCH(int, width);
        QFETCH(QString, note);
        Bench bench;
        bench.write("halvorix.txt", record("12345", "Bench amp", "").toUtf8());
        // Taken before the reset and then zeroed at the counter's cells only. Comparing it with
        // the whole module shows that the counter was cleared and that no other cell changed.
        QByteArray expected = bench.module();
        const Result result = bench.run({"reset", counter, "--json"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(jsonObject(result.out)[counter].toInt(), 0);
        expected.replace(cell, width, QByteArray(width, '\0'));
        QCOMPARE(bench.module(), expected);
        const QStringList newest = bench.newestRecord();
        // The reset names no amplifier, so the name comes from the record already in the history
        // for this serial number. The note is made from the counter that was reset.
        QCOMPARE(newest.value(3), "Bench amp");
        QCOMPARE(newest.value(4), note);
    }

    void historyListsNewestFirstBySerial()
    {
        Bench bench;
        QString text = record("111", "A", "first") + record("12345", "B", "other") + record("111", "C", "third");
        for (int i = 3; i < 300; ++i)
            text += record("222", "D", QString::number(i));
        text += record("111", "beyond the listed lines", "");
        bench.write("halvorix.txt", text.toUtf8());

        const Result plain = bench.run({"history", "--serial", "111"});
        QCOMPARE(plain.exitCode, 0);
        const QStringList lines = QString::fromUtf8(plain.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("000. 2026-01-02 03:04:05 ID:(111) Amp:(A) Notes: (first)"));
        QVERIFY(lines[1].startsWith("002. 2026-01-02 03:04:05 ID:(111) Amp:(C) Notes: (third)"));

        const Result json = bench.run({"history", "--serial", "111", "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray records = QJsonDocument::fromJson(json.out).array();
        QCOMPARE(records.size(), 2);
        const QJsonObject third = records[1].toObject();
        QCOMPARE(third["number"].toInt(), 2);
        QCOMPARE(third["serial"].toInt(), 111);
        QCOMPARE(third["amp_name"].toString(), "C");
        QCOMPARE(third["notes"].toString(), "third");
        QCOMPARE(third["fault_current_max"].toInt(), 100);
        QCOMPARE(third["fault_count_3"].toInt(), 2);

        QVERIFY(plain.err.isEmpty());
        const Result none = bench.run({"history", "--serial", "99999"});
        QCOMPARE(none.exitCode, 0);
        QVERIFY(none.out.isEmpty());
        QCOMPARE(none.err, QStringLiteral("no records for serial number 99999\n"));

        const Result all = bench.run({"history"});
        QCOMPARE(all.out.count('\n'), 300);
        QVERIFY(bench.calls().isEmpty()); // the history is read without the programmer
    }

    // Every fault ends with its documented status and says why; only the rows that get as far as
    // programming change anything.
    void failuresEndWithTheirStatus_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("programmer"); // empty: the simulator
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("moduleWritten");
        // 33 mA differs from the factory 30 mA, so a write that reached the module is sure to
        // change its cells.
        const QStringList write = QStringList{"write", "bias_audio_1=33"} + kAllTubeTypes;
        // A short limit, so that the rows in which the programmer never answers end after two
        // seconds.
        const QStringList read{"read", "--timeout", "2"};
        QTest::newRow("no programmer") << "no-programmer" << "" << read << 2 << "No PICkit 2 found." << false;
        QTest::newRow("unplugged") << "unplugged" << "" << read << 2 << "make sure the halvorix module is connected" << false;
        QTest::newRow("vdd error") << "vdd-error" << "" << read << 2 << "VDD Error detected." << false;
        QTest::newRow("read error") << "read-error" << "" << read << 2 << "Could not read the module: Read Error" << false;
        QTest::newRow("short") << "short" << "" << read << 2 << "stopped short of a whole dump" << false;
        QTest::newRow("garbage") << "garbage" << "" << read << 2 << "printed something unreadable" << false;
        QTest::newRow("hang") << "hang" << "" << read << 2 << "did not finish within 2 s" << false;
        QTest::newRow("line noise") << "noisy" << "" << read << 2 << "unreadable value at 0038" << false;
        QTest::newRow("endless") << "endless" << "" << read << 2 << "printed far more than a dump" << false;
        QTest::newRow("verify failure") << "verify-failure" << "" << write << 2 << "Update failed: EEData Memory Errors" << false;
        QTest::newRow("verify failure, reset") << "verify-failure" << "" << QStringList{"reset", "fault_count_1"} << 2
                                               << "Update failed" << false;
        QTest::newRow("no programmer, write") << "no-programmer" << "" << write << 2 << "No PICkit 2 found." << false;
        QTest::newRow("hang, write") << "hang" << "" << (write + QStringList{"--timeout", "2"}) << 2
                                     << "did not finish within 2 s" << false;
        QTest::newRow("programmer missing") << "" << "/nonexistent/pk2cmd" << read << 2 << "/nonexistent/pk2cmd" << false;
        QTest::newRow("read back later than the limit") << "" << "" << (write + QStringList{"--timeout", "2"}) << 2
                                                        << "written but could not be read back within 2 s" << true;
    }
    void failuresEndWithTheirStatus()
    {
        QFETCH(QString, fault);
        QFETCH(QString, programmer);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        QFETCH(bool, moduleWritten);
        Bench bench;
        const QByteArray before = bench.module();
        const Result result = bench.run(arguments, fault, programmer);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(says), qPrintable(result.err));
        // Nothing is printed as values after a failure, so a script cannot take a half-read module
        // for a result.
        QVERIFY(result.out.isEmpty());
        // Far above the two seconds the hanging rows are given, to allow for a slow machine, yet
        // low enough to catch a limit that is ignored.
        QVERIFY2(result.elapsedMs < 20'000, "the time limit was not kept");
        // Works in both directions: a module that changed when it should not fails, and so does
        // one that stayed the same in a row that expects programming.
        QCOMPARE(bench.module() != before, moduleWritten);
    }

    // --simulate runs the simulator beside the tool (here the build tree's); HALVORIX_PK2CMD
    // still wins; a programmer that cannot start is answered with both ways out.
    // --image: a backup of the module becomes a simulated module of its own; the bench's default
    // simulated module reads as before, and a file that cannot be used is refused with its line.
    void imageRunsOnASimulatedModuleOfItsOwn()
    {
        Bench bench;
        QCOMPARE(bench.run(QStringList{"write", "bias_idle_1=22"} + kAllTubeTypes).exitCode, 0);
        const QString backup = QDir(bench.file(".local/share/Halvorix/backups/12345"))
                                   .entryInfoList({"*-sent.hex"}, QDir::Files).value(0).filePath();
        QVERIFY(!backup.isEmpty());
        QCOMPARE(bench.run({"reset", "fault_count_1"}).exitCode, 0); // the module moves on
        const QByteArray module = bench.read("sim/module.hex");

        const Result onImage = bench.run({"--simulate", "--image", backup, "read", "--json"}, {}, kNoProgrammerSet);
        QVERIFY2(onImage.exitCode == 0, qPrintable(onImage.err));
        const QJsonObject values = QJsonDocument::fromJson(onImage.out).object();
        QCOMPARE(values["bias_idle_1"].toInt(), 22);
        QCOMPARE(values["fault_count_1"].toInt(), 1); // as the backup holds it, before the reset
        QCOMPARE(bench.read("sim/module.hex"), module);

        bench.write("bad.hex", ":10420000007800780078007800780078005800640C\n");
        const Result bad = bench.run({"--simulate", "--image", bench.file("bad.hex"), "read"}, {}, kNoProgrammerSet);
        QCOMPARE(bad.exitCode, 3);
        QVERIFY2(bad.err.contains("line 1"), qPrintable(bad.err));
        QCOMPARE(bench.run({"--image", backup, "read"}).exitCode, 64); // only on the simulated module
        const Result realProgrammer = bench.run({"--simulate", "--image", backup, "read"}, {}, "/usr/bin/pk2cmd");
        QCOMPARE(realProgrammer.exitCode, 2);
        QVERIFY2(realProgrammer.err.contains("HALVORIX_PK2CMD"), qPrintable(realProgrammer.err));
    }

    // --simulate runs the simulator beside the tool (here the build tree's); HALVORIX_PK2CMD
    // still wins; a programmer that cannot start is answered with both ways out.
    void simulateRunsTheSimulatorBesideTheTool()
    {
        Bench bench;
        // The programmer variable is removed for this run, so the option alone has to find the
        // simulator.
        const Result simulated = bench.run({"--simulate", "read", "--json"}, {}, kNoProgrammerSet);
        QCOMPARE(simulated.exitCode, 0);
        QVERIFY2(QJsonDocument::fromJson(simulated.out).object().contains("serial"), simulated.out.constData());
        // The simulator writes this log only when it is started with the bench's environment, so
        // the single line shows that the tool passed its environment on.
        QCOMPARE(bench.read("sim/calls.log").count('\n'), 1); // the read, on the bench's module

        // Both ways of choosing a programmer are given here, and the failure to start the named
        // one shows which of them wins.
        const Result overridden = bench.run({"--simulate", "read"}, {}, "/nonexistent/pk2cmd");
        QCOMPARE(overridden.exitCode, 2);
        for (const char *part : {"Could not start /nonexistent/pk2cmd", "HALVORIX_PK2CMD", "--simulate"})
            QVERIFY2(overridden.err.contains(part), qPrintable(overridden.err));
    }

    // The exit status is the session's verdict on the read-back, the one the verification log
    // keeps: a bias copy programmed wrong fails both, a counter that ran on by one passes both.
    void exitStatusIsTheLoggedVerification_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("logged");
        const QStringList write = QStringList{"write", "bias_audio_1=33"} + kAllTubeTypes;
        QTest::newRow("bias copy programmed wrong") << "miswrite-copy" << write << 2 << "verify failed";
        QTest::newRow("hours ran on after a write") << "counter-advance" << write << 0 << "verified";
        QTest::newRow("hours ran on after their reset") << "counter-advance" << QStringList{"reset", "total_hours"} << 0
                                                        << "verified";
    }
    void exitStatusIsTheLoggedVerification()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, logged);
        Bench bench;
        const Result result = bench.run(arguments, fault);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(bench.lastLogged(), logged);
        // Only the row with the damaged copy fails. 0x48 is the first mirror of tube 1's idle bias
        // at 0x08, so the message must name the copy and not just the field.
        if (exitCode != 0)
            QVERIFY2(result.err.contains("(copy at 0x48)"), qPrintable(result.err));
    }

    // A backup goes back through the same checks and read-back as a write; the module keeps its
    // running counters unless they are asked to go back too.
    void restoreWritesAFileBack_data()
    {
        QTest::addColumn<bool>("rollBack");
        QTest::newRow("counters kept") << false;
        QTest::newRow("counters rolled back") << true;
    }
    void restoreWritesAFileBack()
    {
        QFETCH(bool, rollBack);
        Bench bench;
        // One change of each kind: a setting that must be written back, two counters that depend
        // on the option, and a copy that disagrees with its original.
        const QString backup = bench.backupWith([](EepromImage &image) {
            setCells(image, 0x00, 2, 35 * 4);
            setCells(image, 0x38, 3, 10);  // total hours
            setCells(image, 0x6A, 1, 9);   // fault counter 1
            setCells(image, 0x48, 2, 99);  // a stale copy: the copies follow the settings
        });
        QStringList arguments = QStringList{"restore", backup} + kAllTubeTypes;
        if (rollBack)
            arguments.append("--roll-back-counters");
        const Result result = bench.run(arguments);
        QCOMPARE(result.exitCode, 0);
        // The backup held 99 at 0x48, but 25 mA is 100 there. The check at offset 0x08 therefore
        // fails if the backup's copies are written as they stand instead of being made from the
        // settings.
        for (int block : {0x00, 0x40, 0x50}) {
            QCOMPARE(bench.cells(block + 0x00, 2), 35 * 4);
            QCOMPARE(bench.cells(block + 0x08, 2), 25 * 4);
        }
        // Without the option the module's own 1234 hours stay. With it, the 10 hours from the
        // backup are written over them.
        QCOMPARE(bench.cells(0x38, 3), rollBack ? 10 : 1234);
        QCOMPARE(bench.cells(0x6A, 1), rollBack ? 9 : 1);
        // The note carries the file's name alone, without the folder it lies in.
        QCOMPARE(bench.newestRecord().value(4), "Restoring backup.hex");
        QCOMPARE(bench.newestRecord().value(5), "35");
        QCOMPARE(bench.lastLogged(), "verified");
        QCOMPARE(bench.calls().size(), 3); // read, program, read back
    }

    // Files the PIC toolchain and the programmer write are restored like a backup: the module ends
    // up holding the file's cells 0x00-0x7F, and a whole-device read-out says that only its data
    // EEPROM went.
    void restoreTakesToolchainFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("wholeDevice");
        QTest::newRow("assembler's EEPROM image") << "module-eeprom.hex" << false;
        QTest::newRow("programmer's read-out") << "device-readout.hex" << true;
        QTest::newRow("read-out, CRLF, lower case") << "device-readout-crlf-lower.hex" << true;
    }
    void restoreTakesToolchainFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, wholeDevice);
        const QString path = QStringLiteral(HALVORIX_FIXTURES_DIR "/hex/") + name;
        QFile fixture(path);
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const eeprom::HexReadResult file = eeprom::readHexText(fixture.readAll());
        QVERIFY2(file.ok(), qPrintable(file.fault));
        Bench bench;
        bench.setCells(0x02, QByteArray::fromHex("0080")); // tube 2 at 32 mA: unlike every file
        const Result result = bench.run(QStringList{"restore", path} + kAllTubeTypes);
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        const QByteArray module = bench.module();
        for (int cell = 0; cell < 0x80; ++cell)
            QCOMPARE(quint8(module.at(cell)), quint8(file.image->at(std::size_t(cell))));
        QCOMPARE(result.err.contains("only the data EEPROM is written"), wholeDevice);
        QCOMPARE(bench.lastLogged(), "verified");
    }

    void restoreRefusesWhatAWriteWould_data()
    {
        // Chooses how the backup is spoilt: 0 puts values out of range, 1 has good values but
        // comes without tube types, 2 carries another serial number and 3 is a damaged file.
        QTest::addColumn<int>("what");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        if (Restrictions::ofBuild().restrictedEditor) {
            QTest::newRow("idle bias and fault time beyond the restricted editor")
                << 0 << kAllTubeTypes << 1 << "Acceptable range for Bias Current Idle (mA) is 10-30, please check your input.";
            QTest::newRow("no tube types") << 1 << QStringList() << 1 << "You must select a Tube Type for Tube 1";
        } else {
            QTest::newRow("fault time beyond its range")
                << 0 << QStringList() << 1 << "Acceptable range for Fault Time (Seconds) is 1-10, please check your input.";
        }
        QTest::newRow("another module's backup") << 2 << kAllTubeTypes << 1 << "is from module 54321";
        QTest::newRow("a damaged file") << 3 << kAllTubeTypes << 3 << "cannot be used";
    }
    void restoreRefusesWhatAWriteWould()
    {
        QFETCH(int, what);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        Bench bench;
        const QByteArray before = bench.module();
        const QString backup = bench.backupWith([what](EepromImage &image) {
            if (what == 0) {
                // 100 mA is still allowed in the full build but lies above the restricted limit of
                // 30. In the full build it is the fault time of 50 seconds below that breaks a
                // range, hence the different message there.
                setCells(image, 0x08, 2, 100 * 4); // idle bias, tube 1
                setCells(image, 0x10, 2, 200 * 4); // fault current maximum
                setCells(image, 0x14, 2, 50 * 2);  // fault time
            } else if (what == 1) {
                setCells(image, 0x00, 2, 35 * 4);
            } else if (what == 2) {
                setCells(image, 0x00, 2, 35 * 4);
                setCells(image, 0x1A, 3, 54321); // serial number
            }
        });
        // In Intel HEX the two digits after the colon give the number of data bytes. Changing 10
        // to 1F claims 31 bytes where the line has 16, so the file is refused before its values
        // are looked at.
        if (what == 3)
            bench.write("backup.hex", bench.read("backup.hex").replace(":10", ":1F"));
        const Result result = bench.run(QStringList{"restore", backup} + options);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(says), qPrintable(result.err));
        QCOMPARE(bench.module(), before);
        QVERIFY(!bench.calls().join(' ').contains("-ME"));
        QVERIFY(bench.read("halvorix.txt").isEmpty());
    }

    // A termination signal during programming (to the tool, or to its process group as a terminal
    // sends it) waits for the programming run and its read-back: the module is whole, the log
    // has the write's outcome, and the tool ends as the write did.
    void signalsDuringProgrammingWaitForTheWrite_data()
    {
        QTest::addColumn<int>("signal");
        // False signals the tool alone. True signals its whole group, as Ctrl+C in a terminal
        // does, so the running programmer may get the signal as well.
        QTest::addColumn<bool>("toGroup");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT to the group") << int(SIGINT) << true;
        QTest::newRow("SIGHUP to the group") << int(SIGHUP) << true;
    }
    void signalsDuringProgrammingWaitForTheWrite()
    {
        QFETCH(int, signal);
        QFETCH(bool, toGroup);
        Bench bench;
        // The simulator's log shows the programming argument as soon as that run has begun, which
        // makes it usable as a sign from outside the tool.
        const auto programming = [&bench] { return bench.calls().join(' ').contains("-ME"); };
        const Result result = bench.run(QStringList{"write", "bias_idle_1=22"} + kAllTubeTypes, "slow-write", {},
                                        [&](QProcess &tool) {
                                            QElapsedTimer waited;
                                            waited.start();
                                            // Polls until programming has begun, because the read
                                            // before it takes a varying time. The limit keeps a
                                            // tool that never gets there from holding the test
                                            // forever.
                                            while (!programming() && waited.elapsed() < 20'000)
                                                QThread::msleep(20);
                                            QThread::msleep(300); // inside the programming run's pause
                                            ::kill(toGroup ? -pid_t(tool.processId()) : pid_t(tool.processId()), signal);
                                        });
        // If programming was never reached, the signal hit another phase and the checks below
        // would say nothing about a write in progress.
        QVERIFY(programming());
        // 0 and not 128 plus the signal number: the write was finished and verified, and its
        // outcome decides the status.
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.contains("received: the write in progress is finished"), qPrintable(result.err));
        // The mirrors are checked too, since a programming run cut in the middle could leave the
        // original new and the copies old.
        for (int block : {0x00, 0x40, 0x50})
            QCOMPARE(bench.cells(block + 0x08, 2), 22 * 4);
        QCOMPARE(bench.lastLogged(), "verified");
    }

    // kill -9 of the tool mid-write leaves its programmer writing (cut part-way it would leave
    // the module half written). The next start waits for it, saying so, and reads the module
    // only once it has ended, whole; one that does not end in the time given is named with its
    // process group, and nothing is read or sent.
    void aStartAfterKillMinus9WaitsForTheProgrammerLeftWriting_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("the programmer ends") << "slow-write";
        QTest::newRow("the programmer never ends") << "";
    }
    void aStartAfterKillMinus9WaitsForTheProgrammerLeftWriting()
    {
        QFETCH(QString, fault);
        const bool ends = fault == u"slow-write";
        Bench bench;
        const QString record = bench.file(".halvorix.lock.programmer");
        // One that reads as the simulator does and never ends a write.
        const QString hanging = bench.file("hanging-pk2cmd");
        bench.write("hanging-pk2cmd", "#!/bin/sh\ncase \"$*\" in *-ME*) exec sleep 600 ;; esac\nexec '"
                                          + QByteArray(HALVORIX_SIM_PATH) + "' \"$@\"\n");
        QVERIFY(QFile::setPermissions(hanging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qint64 group = 0;
        bench.run(QStringList{"write", "bias_idle_1=22"} + kAllTubeTypes, ends ? fault : QString(), ends ? QString() : hanging,
                  [&](QProcess &tool) {
            QElapsedTimer waited;
            waited.start();
            while (!QFile::exists(record) && waited.elapsed() < 20'000)
                QThread::msleep(5);
            group = bench.read(".halvorix.lock.programmer").split('\t').value(0).toLongLong();
            ::kill(pid_t(tool.processId()), SIGKILL);
        });
        QVERIFY(group > 0);
        QVERIFY(runs(group));
        // The next start's programmer says whether the one left writing still ran when it began.
        const QString watcher = bench.file("watching-pk2cmd");
        bench.write("watching-pk2cmd", QStringLiteral("#!/bin/sh\nstate=$(sed 's/.*) //' /proc/%1/stat 2>/dev/null | cut -c1)\n"
                                                      "case \"$state\" in ''|Z|X) ;; *) echo \"$*\" >> '%2' ;; esac\n"
                                                      "exec '%3' \"$@\"\n")
                                           .arg(group)
                                           .arg(bench.file("beside"), QStringLiteral(HALVORIX_SIM_PATH))
                                           .toUtf8());
        QVERIFY(QFile::setPermissions(watcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const int callsBefore = int(bench.calls().size());
        const Result next = bench.run(ends ? QStringList{"read"} : QStringList{"read", "--timeout", "1"}, {}, watcher);
        QVERIFY2(!QFile::exists(bench.file("beside")), bench.read("beside").constData());
        QVERIFY2(next.err.contains(QStringLiteral("Waiting for the programmer")), qPrintable(next.err));
        if (ends) {
            QCOMPARE(next.exitCode, 0);
            for (int block : {0x00, 0x40, 0x50})
                QCOMPARE(bench.cells(block + 0x08, 2), 22 * 4);
            QVERIFY(!QFile::exists(record));
        } else {
            QCOMPARE(next.exitCode, 2);
            QVERIFY2(next.err.contains(QStringLiteral("process group %1").arg(group)), qPrintable(next.err));
            QCOMPARE(int(bench.calls().size()), callsBefore);
            ::kill(-pid_t(group), SIGKILL);
        }
    }

    // Outside a write a signal stops the tool at once, with 128 + its number; nothing is written.
    void aSignalDuringAReadStops()
    {
        Bench bench;
        // The command is a write, but the programmer hangs in the read that comes first, so the
        // signal arrives before anything has been programmed.
        const Result result = bench.run(QStringList{"write", "bias_idle_1=22"} + kAllTubeTypes, "hang", {},
                                        [&](QProcess &tool) {
                                            QElapsedTimer waited;
                                            waited.start();
                                            // Waits for the first programmer run to be logged. A
                                            // signal sent earlier could reach the tool before it
                                            // is ready to handle one.
                                            while (bench.calls().isEmpty() && waited.elapsed() < 20'000)
                                                QThread::msleep(20);
                                            ::kill(pid_t(tool.processId()), SIGTERM);
                                        });
        // SIGTERM is 15, so the status is 143. The tool has to exit with it by itself, since run()
        // reports a tool killed by the signal as -1.
        QCOMPARE(result.exitCode, 128 + SIGTERM);
        QVERIFY2(result.err.contains("Stopped by SIGTERM"), qPrintable(result.err));
        QVERIFY(!bench.calls().join(' ').contains("-ME"));
    }

    void fileProblemsEndWithStatus3()
    {
        {   // a home folder that does not exist
            Bench bench;
            bench.setHome(bench.file("gone"));
            const Result result = bench.run({"read"});
            QCOMPARE(result.exitCode, 3);
            QVERIFY2(result.err.contains("does not exist"), qPrintable(result.err));
            QVERIFY(bench.calls().isEmpty());
        }
        {   // another program holds the lock
            Bench bench;
            InstanceLock lock(bench.file(".halvorix.lock"));
            QVERIFY(lock.tryLock());
            const Result result = bench.run({"read"});
            QCOMPARE(result.exitCode, 3);
            QVERIFY2(result.err.contains(QString("process %1").arg(QCoreApplication::applicationPid())), qPrintable(result.err));
            QVERIFY(bench.calls().isEmpty());
            // The history only reads its file: it is printed while another program holds the lock.
            const Result history = bench.run({"history", "--csv"});
            QCOMPARE(history.exitCode, 0);
            QVERIFY2(history.out.startsWith("Time (UTC),"), qPrintable(history.out));
        }
        {   // the hex file cannot be written: the probe fails and nothing is programmed
            Bench bench;
            QVERIFY(QDir().mkpath(bench.file("halvorix.hex")));
            const QByteArray before = bench.module();
            const Result result = bench.run(QStringList{"write", "bias_audio_1=33"} + kAllTubeTypes);
            QCOMPARE(result.exitCode, 3);
            QVERIFY2(result.err.contains("Cannot write the hex file"), qPrintable(result.err));
            QCOMPARE(bench.module(), before);
        }
        {   // a history that cannot take the record (one byte that is not UTF-8, far down): found
            // before the module is programmed, and the write refused unless --no-record is given
            Bench bench;
            const QByteArray history = record("111", "A", "ok").toUtf8().repeated(400) + "\xff\xfe not text\n";
            bench.write("halvorix.txt", history);
            const QByteArray before = bench.module();
            const QStringList write = QStringList{"write", "bias_audio_1=33", "--json"} + kAllTubeTypes;
            const Result refused = bench.run(write);
            QCOMPARE(refused.exitCode, 3);
            QVERIFY2(refused.err.contains("cannot take this write's record") && refused.err.contains("--no-record"),
                     qPrintable(refused.err));
            QVERIFY(refused.out.isEmpty());
            QCOMPARE(bench.module(), before);
            QCOMPARE(bench.calls(), QStringList{"/PPIC16F883 -GE0-7F"}); // read, never programmed

            const Result result = bench.run(write + QStringList{"--no-record"});
            QCOMPARE(result.exitCode, 0);
            QVERIFY2(!result.err.contains("record"), qPrintable(result.err));
            QCOMPARE(jsonObject(result.out)["bias_audio_1"].toInt(), 33);
            QCOMPARE(bench.cells(0x00, 2), 33 * 4);
            QCOMPARE(bench.read("halvorix.txt"), history);
        }
        {   // the history's lock cannot be had when the record is added (a named pipe in its
            // place): nothing is sent, and --no-record writes without the record
            Bench bench;
            QCOMPARE(::mkfifo(QFile::encodeName(bench.file("halvorix.txt.lock")).constData(), 0600), 0);
            const QByteArray before = bench.module();
            const QStringList write = QStringList{"write", "bias_audio_1=33"} + kAllTubeTypes;
            const Result refused = bench.run(write);
            QCOMPARE(refused.exitCode, 3);
            QVERIFY2(refused.err.contains("halvorix.txt.lock") && refused.err.contains("Nothing was sent")
                         && refused.err.contains("--no-record"),
                     qPrintable(refused.err));
            QCOMPARE(bench.module(), before);
            QVERIFY(!bench.calls().join(' ').contains("-ME"));

            const Result result = bench.run(write + QStringList{"--no-record"});
            QCOMPARE(result.exitCode, 0);
            QCOMPARE(bench.cells(0x00, 2), 33 * 4);
        }
        {   // the first byte not UTF-8: the listing says so
            Bench bench;
            const QByteArray history("\xff\xfe not text\n", 13);
            bench.write("halvorix.txt", history);

            const Result listed = bench.run({"history"});
            QCOMPARE(listed.exitCode, 3);
            QVERIFY2(listed.err.contains("Cannot read the history file"), qPrintable(listed.err));
        }
    }

    // A backup or a verification log line that could not be kept is said, and a lost log line
    // (its write would no longer be marked after a restart) ends the command as a file error;
    // a named pipe in the log's place is refused, not waited on.
    void lossesAreSaid_data()
    {
        QTest::addColumn<QString>("blocked"); // under the data folder
        QTest::addColumn<QString>("kind");    // "file", "folder" or "fifo"
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        // A lost backup is only reported and the command still ends with 0, unlike a lost log
        // line, which gives 3.
        QTest::newRow("backups folder is a file") << "backups" << "file" << 0 << "Backup not kept: ";
        QTest::newRow("log is a folder") << "verification.log" << "folder" << 3 << "Write outcome not logged: ";
        QTest::newRow("log is a named pipe") << "verification.log" << "fifo" << 3 << "named pipe";
    }
    void lossesAreSaid()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        Bench bench;
        const QString data = bench.file(".local/share/Halvorix");
        // The tool would make this folder itself, but the obstacle has to be in place before the
        // write starts.
        QVERIFY(QDir().mkpath(data));
        const QString path = data + '/' + blocked;
        if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            bench.write(".local/share/Halvorix/" + blocked, "in the way");
        // The limit is there for the named pipe: nobody reads from it, so opening it for writing
        // in the usual way would wait without end.
        const Result result = bench.run(QStringList{"write", "bias_audio_1=33", "--json", "--timeout", "20"} + kAllTubeTypes);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(says) && result.err.contains(path), qPrintable(result.err));
        QCOMPARE(jsonObject(result.out)["bias_audio_1"].toInt(), 33); // the module is written all the same
    }

    // The history command streams: a first line of 50 MB is cut as the window cuts it, a named
    // pipe in the history's place is refused at once, and --csv prints what File > Export
    // History writes, formula cells made text.
    void historyIsBoundedAndExportsSafeCsv()
    {
        Bench bench;
        // The long text is in the notes, the fifth field, so the fields before it can still be
        // read from the part that is kept.
        const QString huge = record("111", "A", QString(50 * 1024 * 1024, u'x'));
        bench.write("halvorix.txt", (huge + record("111", "B", "second")).toUtf8());
        const Result cut = bench.run({"history"});
        QCOMPARE(cut.exitCode, 0);
        // The listing has to stay small as a whole: 50 MB went in, and less than half a megabyte
        // may come out for both records.
        QVERIFY2(cut.out.size() < 512 * 1024, qPrintable(QString::number(cut.out.size())));
        const QStringList lines = QString::fromUtf8(cut.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("000. 2026-01-02 03:04:05 ID:(111) Amp:(A)"));
        QVERIFY(lines[1].startsWith("001. 2026-01-02 03:04:05 ID:(111) Amp:(B) Notes: (second)"));

        // The fields begin with an equals sign, a plus, an at sign, a minus and a tab, characters
        // that can make a spreadsheet treat a cell as a formula. The name with a comma needs
        // quoting only and must not gain an apostrophe.
        const QString text = record("111", "=HYPERLINK(\"http://x\",\"y\")", "+cmd") + record("111", "@SUM(A1)", "-2+3")
                             + record("222", "Plain, quoted", "\tTab");
        bench.write("halvorix.txt", text.toUtf8());
        const Result csv = bench.run({"history", "--csv"});
        QCOMPARE(csv.exitCode, 0);
        QTemporaryDir dir;
        // Writes a second export from the same history by calling the function directly. The
        // tool's output has to match it in every byte, line ends included.
        const CsvExport exported = exportHistoryCsv(bench.file("halvorix.txt"), dir.filePath("window.csv"));
        QVERIFY2(exported.ok(), qPrintable(exported.error));
        QFile window(dir.filePath("window.csv"));
        QVERIFY(window.open(QIODevice::ReadOnly));
        QCOMPARE(csv.out, window.readAll());
        // A leading apostrophe marks a cell as text. The first one also shows the quoting: the
        // cell has commas and quotes inside, so it is enclosed in quotes and those within are
        // doubled.
        for (const char *cell : {",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",", ",'+cmd,", ",'@SUM(A1),", ",'-2+3,",
                                 ",\"Plain, quoted\",", ",'\tTab,"})
            QVERIFY2(csv.out.contains(cell), cell);
        const Result one = bench.run({"history", "--csv", "--serial", "222"});
        QCOMPARE(one.out.count("\r\n"), 2); // the header and the one record

        // The ordinary file has to go first, because a named pipe cannot be made where a file
        // already exists.
        QVERIFY(QFile::remove(bench.file("halvorix.txt")));
        QCOMPARE(::mkfifo(QFile::encodeName(bench.file("halvorix.txt")).constData(), 0600), 0);
        for (const QStringList &arguments : {QStringList{"history"}, QStringList{"history", "--csv"}}) {
            const Result pipe = bench.run(arguments);
            QCOMPARE(pipe.exitCode, 3);
            QVERIFY2(pipe.err.contains(bench.file("halvorix.txt")) && pipe.err.contains("named pipe"), qPrintable(pipe.err));
        }
        QVERIFY(bench.calls().isEmpty());
    }

    // --timeout bounds the whole command, counted from its start: the read and the write share
    // it, and a programming run under way when it passes is finished, never cut (the module
    // holds the whole write when the tool ends), before the read-back is given up on.
    void theTimeLimitNeverCutsAProgrammingRun()
    {
        Bench bench;
        const Result result = bench.run(QStringList{"write", "bias_audio_1=33", "--timeout", "1"} + kAllTubeTypes, "slow-write");
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("The module was written but could not be read back within 1 s.\n"
                                     "Written, not read back: the next write reads the module first."),
                 qPrintable(result.err));
        QVERIFY2(result.elapsedMs >= 1500, qPrintable(QString::number(result.elapsedMs))); // the programming pause
        for (int block : {0x00, 0x40, 0x50}) // both parts of the programming, the mirrors too
            QCOMPARE(bench.cells(block, 2), 33 * 4);
        QCOMPARE(bench.calls().filter("-ME").size(), 1);
    }

    // History is bounded only when asked: a CSV of every record is cut at the limit with the
    // tool's time-out status, and given no limit it runs to the end. The limit is far below
    // what reading 30 MB can take on any machine.
    void historyIsBoundedByTheTimeLimitWhenGiven()
    {
        Bench bench;
        const QByteArray one = record("111", "Amp", "note").toUtf8();
        bench.write("halvorix.txt", one.repeated(300'000)); // about 30 MB
        const Result cut = bench.run({"history", "--csv", "--timeout", "0.001"});
        QCOMPARE(cut.exitCode, 2);
        QVERIFY2(cut.err.contains(QString("Reading the history file %1 did not finish within 0.001 s and was stopped.")
                                      .arg(bench.file("halvorix.txt"))),
                 qPrintable(cut.err));
        const Result whole = bench.run({"history", "--csv"});
        QCOMPARE(whole.exitCode, 0);
        QCOMPARE(whole.out.count("\r\n"), 300'001);
        const Result listed = bench.run({"history", "--timeout", "30"});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out.count('\n'), 300);
    }

    // The programmer check: a line for each finding, the fix under each problem, 0 when the
    // bench is ready and 2 when it is not.
    void doctorSaysWhatToFix_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("programmer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("says");
        QTest::newRow("simulator") << QStringList{"doctor"} << "" << "" << 0
                                   << QStringList{"ok      programmer: " HALVORIX_SIM_PATH " answers the version query: version 1.20.00",
                                                  "usb: ", "access: ", "udev rule: ", "ok      busy: ", "ok      instance: ", "\nReady.\n"};
        QTest::newRow("simulator, read") << QStringList{"doctor", "--read"} << "" << "" << 0
                                         << QStringList{"ok      module: answers a read: serial number 12345"};
        QTest::newRow("no such programmer") << QStringList{"doctor"} << "" << "/nonexistent/pk2cmd" << 2
                                            << QStringList{"PROBLEM programmer: no file at /nonexistent/pk2cmd\n        fix: install pk2cmd at /nonexistent/pk2cmd",
                                                           "HALVORIX_PK2CMD", "Not ready"};
        QTest::newRow("VDD error") << QStringList{"doctor", "--read"} << "vdd-error" << "" << 2
                                   << QStringList{"PROBLEM module: Could not read the module: VDD Error detected",
                                                  "fix: Check that the amplifier is switched on"};
        QTest::newRow("no target") << QStringList{"doctor", "--read"} << "unplugged" << "" << 2
                                   << QStringList{"PROBLEM module: ", "fix: The programmer answered but the module gave no data"};
        QTest::newRow("no module read without a programmer") << QStringList{"doctor", "--read"} << "" << "/nonexistent/pk2cmd" << 2
                                                             << QStringList{"PROBLEM module: not read"};
    }
    void doctorSaysWhatToFix()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, fault);
        QFETCH(QString, programmer);
        QFETCH(int, exitCode);
        QFETCH(QStringList, says);
        Bench bench;
        const Result result = bench.run(arguments, fault, programmer);
        const QString out = QString::fromUtf8(result.out);
        QCOMPARE(result.exitCode, exitCode);
        for (const QString &words : says)
            QVERIFY2(out.contains(words), qPrintable(out + result.err));
        // The module is read only when asked.
        QCOMPARE(bench.calls().contains("/PPIC16F883 -GE0-7F"), arguments.contains("--read") && programmer.isEmpty());
    }

    void doctorNamesAnotherCopyAndPrintsJson()
    {
        Bench bench;
        InstanceLock lock(bench.file(".halvorix.lock"));
        QVERIFY(lock.tryLock());
        const Result result = bench.run({"doctor", "--json", "--read"});
        QCOMPARE(result.exitCode, 2);
        const QJsonObject json = QJsonDocument::fromJson(result.out).object();
        QCOMPARE(json["ready"].toBool(true), false);
        QJsonObject instance, programmer;
        for (const QJsonValue &finding : json["findings"].toArray()) {
            if (finding["check"] == "instance")
                instance = finding.toObject();
            if (finding["check"] == "programmer")
                programmer = finding.toObject();
        }
        QCOMPARE(instance["status"].toString(), "problem");
        QVERIFY2(instance["fix"].toString().contains(QString("kill %1").arg(QCoreApplication::applicationPid())),
                 qPrintable(result.out));
        // The other copy may be reading or writing the module: the programmer is not run at all,
        // not even for its version.
        QCOMPARE(programmer["status"].toString(), "note");
        QCOMPARE(bench.calls(), QStringList());
    }

    // A folder in the lock's place is no other copy: the fix says what to mend, not what to close.
    void doctorSaysWhatStandsInTheLocksPlace()
    {
        Bench bench;
        QVERIFY(QDir().mkdir(bench.file(".halvorix.lock")));
        const Result result = bench.run({"doctor"});
        QCOMPARE(result.exitCode, 2);
        const QString out = QString::fromUtf8(result.out);
        QVERIFY2(out.contains("PROBLEM instance: "), qPrintable(out + result.err));
        const QString instance = out.sliced(out.indexOf("PROBLEM instance: "));
        QVERIFY2(instance.contains("is a folder. Remove that folder") && instance.contains("fix: make " + bench.file(".halvorix.lock"))
                     && !instance.contains("close"),
                 qPrintable(out + result.err));
    }

    // A programmer that a killed copy left writing is as busy as a held lock: doctor names its
    // process group and runs no programmer, not even for its version.
    void doctorWaitsForNoProgrammerLeftWriting()
    {
        Bench bench;
        QProcess left; // a process group of its own, as a programming run has
        left.start(QStringLiteral("setsid"), {QStringLiteral("sleep"), QStringLiteral("60")});
        QVERIFY(left.waitForStarted());
        const qint64 group = left.processId();
        // setsid makes the group only once it runs, which a loaded machine may delay past
        // doctor's look; a programming run's group is made before it writes.
        QTRY_VERIFY_WITH_TIMEOUT(::getpgid(pid_t(group)) == pid_t(group), 10000);
        {
            InstanceLock lock(bench.file(".halvorix.lock"));
            QVERIFY(lock.tryLock());
            lock.recordProgrammer(group, QStringLiteral("/usr/bin/pk2cmd"));
        }
        QVERIFY(QFile::exists(bench.file(".halvorix.lock.programmer")));
        const Result result = bench.run({"doctor", "--read"});
        left.kill();
        left.waitForFinished();
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.out.contains(QStringLiteral("process group %1").arg(group).toUtf8()), result.out.constData());
        QVERIFY2(result.out.contains("was not asked for its version"), result.out.constData());
        QCOMPARE(bench.calls(), QStringList());
    }

    void wrongCommandLinesTouchNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"program"};
        QTest::newRow("unknown option") << QStringList{"read", "--force"};
        QTest::newRow("read with a word") << QStringList{"read", "bias_audio_1=30"};
        QTest::newRow("write without values") << (QStringList{"write"} + kAllTubeTypes);
        QTest::newRow("unknown key") << QStringList{"write", "bias_audio_5=30"};
        QTest::newRow("read-only key") << QStringList{"write", "serial=1"};
        QTest::newRow("not a number") << QStringList{"write", "bias_audio_1=30mA"};
        QTest::newRow("a key twice") << QStringList{"write", "bias_audio_1=30", "bias_audio_1=31"};
        QTest::newRow("tube 5") << QStringList{"write", "bias_audio_1=30", "--tube-type", "5=1"};
        QTest::newRow("type 10") << QStringList{"write", "bias_audio_1=30", "--tube-type", "1=10"};
        QTest::newRow("a type that is no name") << QStringList{"write", "bias_audio_1=30", "--tube-type", "1=KT99"};
        QTest::newRow("counter that cannot be reset") << QStringList{"reset", "idle_hours"};
        QTest::newRow("option of another command") << QStringList{"read", "--serial", "12345"};
        QTest::newRow("zero time limit") << QStringList{"read", "--timeout", "0"};
        QTest::newRow("profile for a read") << QStringList{"read", "--profile", "bench.json"};
        QTest::newRow("report without a file") << QStringList{"report", "--serial", "12345"};
        QTest::newRow("report with a profile") << QStringList{"report", "--serial", "1", "--pdf", "r.pdf", "--profile", "p"};
        QTest::newRow("expected serial not a number") << QStringList{"write", "bias_audio_1=30", "--expect-serial", "x"};
        QTest::newRow("read for another command") << QStringList{"history", "--read"};
    }
    void wrongCommandLinesTouchNothing()
    {
        QFETCH(QStringList, arguments);
        Bench bench;
        const Result result = bench.run(arguments);
        QCOMPARE(result.exitCode, 64);
        QVERIFY(result.err.contains("--help"));
        QVERIFY(bench.calls().isEmpty());
        QVERIFY(QDir(bench.file("")).entryList(QDir::Files | QDir::Hidden).isEmpty()); // not even the lock
    }

    void helpNamesEveryCommandAndKey()
    {
        Bench bench;
        const Result help = bench.run({"--help"});
        QCOMPARE(help.exitCode, 0);
        const QString text = QString::fromUtf8(help.out);
        for (const char *word : {"read", "write KEY=VALUE", "reset COUNTER", "history", "report --serial N --pdf FILE", "--pdf", "--json", "--tube-type",
                                 "--notes", "--amp-name", "--serial", "--timeout", "--profile", "--expect-serial", "bias_idle_4", "fault_current_min",
                                 "audio_threshold", "fault_count_4", "64 wrong command line", "--simulate",
                                 "0 none", "1 EL34", "3 KT88", "9 6CA7", "1=KT88", "doctor [--read]", "0 ready, 2 not ready"})
            QVERIFY2(text.contains(QLatin1String(word)), word);
        const Result version = bench.run({"--version"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QByteArray("halvorix-cli " HALVORIX_VERSION "\n"));
    }
};

// Creates an application object without a window system. The processes and the lock test's process
// number need no display, so the tests also run on a machine without one.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
