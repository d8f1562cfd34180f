// Bad input typed or pasted into the window's fields, saved through the real window with the
// restricted editor on (tube types chosen): each gives its validation message or is written
// safely, nothing wraps into an allowed value, and every history record keeps 24 fields.
#include "history/HistoryRecord.h"
#include "support/AppHarness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString kTube1 = QStringLiteral(
    "Acceptable range for Tube 1 - Bias Current Audio Present (mA) is 20-50, please check your input.");
const QString kTube2 = QStringLiteral(
    "Acceptable range for Tube 2 - Bias Current Audio Present (mA) is 20-50, please check your input.");
const QString kTube3 = QStringLiteral(
    "Acceptable range for Tube 3 - Bias Current Audio Present (mA) is 20-50, please check your input.");
const QString kTube4 = QStringLiteral(
    "Acceptable range for Tube 4 - Bias Current Audio Present (mA) is 20-50, please check your input.");
const QString kIdle = QStringLiteral("Acceptable range for Bias Current Idle (mA) is 10-30, please check your input.");
const QString kAudio = QStringLiteral("Acceptable range for Audio Threshold Value is 1-100, please check your input.");
const QString kTime = QStringLiteral("Acceptable range for Fault Time (Seconds) is 1-10, please check your input.");
const QString kMax = QStringLiteral("Acceptable range for Fault Currents Max (mA) is 10-200, please check your input.");
const QString kMin = QStringLiteral("Acceptable range for Fault Currents Min (mA) is 5-195, please check your input.");
const QString kOrder = QStringLiteral(
    "Fault Currents Min should be smaller value than Fault Currents Max, please check your input.");

// A numeric field: where its value goes in the record and on the module, the button that makes
// it editable on its own, and the message a value below / above its range gives.
struct NumericField {
    const char *name;
    int recordField;
    int cell, width, scale; // module cells, big-endian, stored = shown x scale
    const char *unlock;     // window button clicked first, or nullptr
    QString low, high;
    QString at25;           // the message for 25, empty when 25 is allowed
};

const NumericField kNumericFields[] = {
    {"txtBCAP1", FieldBiasAudio1 + 0, 0x00, 2, 4, nullptr, kTube1, kTube1, {}},
    {"txtBCAP2", FieldBiasAudio1 + 1, 0x02, 2, 4, "btnIndBCAP", kTube2, kTube2, {}},
    {"txtBCAP3", FieldBiasAudio1 + 2, 0x04, 2, 4, "btnIndBCAP", kTube3, kTube3, {}},
    {"txtBCAP4", FieldBiasAudio1 + 3, 0x06, 2, 4, "btnIndBCAP", kTube4, kTube4, {}},
    {"txtBCI1", FieldBiasIdle1 + 0, 0x08, 2, 4, nullptr, kIdle, kIdle, {}},
    {"txtBCI2", FieldBiasIdle1 + 1, 0x0A, 2, 4, "btnIndBCI", kIdle, kIdle, {}},
    {"txtBCI3", FieldBiasIdle1 + 2, 0x0C, 2, 4, "btnIndBCI", kIdle, kIdle, {}},
    {"txtBCI4", FieldBiasIdle1 + 3, 0x0E, 2, 4, "btnIndBCI", kIdle, kIdle, {}},
    {"txtAT", FieldAudioThreshold, 0x1E, 1, 2, nullptr, kAudio, kAudio, {}},
    {"txtFT", FieldFaultTime, 0x14, 2, 2, nullptr, kTime, kTime, kTime},
    // A minimum above the maximum is reported as the wrong order, after the range.
    {"txtFC1", FieldFaultCurrentMin, 0x12, 2, 4, "btnEditFC", kMin, kOrder, {}},
    {"txtFC2", FieldFaultCurrentMax, 0x10, 2, 4, "btnEditFC", kOrder, kMax, {}},
};

enum class Reads { Low, High, TwentyFive };

struct NumericInput {
    const char *label;
    QString text;
    bool paste;
    Reads reads; // what the leading-number rule makes of it
};

const NumericInput kNumericInputs[] = {
    {"empty", QString(), false, Reads::Low},
    {"letters", QStringLiteral("abc"), false, Reads::Low},
    {"25 mA", QStringLiteral("25 mA"), false, Reads::TwentyFive},
    {"blank minus 3", QStringLiteral(" -3"), false, Reads::Low},
    // 2^32 + 30: truncated to 32 bits it would read as an allowed 30.
    {"beyond 32 bits", QStringLiteral("4294967326"), false, Reads::High},
    {"10,000 digits", QString(10000, u'9'), false, Reads::High},
    {"Arabic-Indic digits", QStringLiteral("\u0663\u0660"), false, Reads::Low},
    {"fullwidth digits", QStringLiteral("\uFF13\uFF10"), false, Reads::Low},
    // Line breaks are no digits: the field refuses the paste and keeps its value.
    {"pasted with line breaks", QStringLiteral("\n20\r\n40\n"), true, Reads::Low},
};

struct TextInput {
    const char *label;
    QString text;
    QString recorded; // the record's field
};

const TextInput kTextInputs[] = {
    {"bar", QStringLiteral("Left|Right|"), QStringLiteral("Left Right ")},
    {"line breaks", QStringLiteral("one\ntwo\r\nthree\u2028four"), QStringLiteral("one two  three four")},
    {"non-ASCII letters", QStringLiteral("R\u00F6hre \u0394 \u771F\u7A7A\u7BA1"), QStringLiteral("R\u00F6hre \u0394 \u771F\u7A7A\u7BA1")},
    {"10,000 characters", QString(10000, u'\u00E9'), QString(10000, u'\u00E9')},
};

int cellValue(const QByteArray &module, int cell, int width)
{
    int value = 0;
    for (int i = 0; i < width; ++i)
        value = value * 256 + quint8(module[cell + i]);
    return value;
}

QStringList historyLines(const AppHarness &h)
{
    return QString::fromUtf8(h.readHomeFile(QStringLiteral("halvorix.txt"))).split(u'\n', Qt::SkipEmptyParts);
}

void pasteInto(QLineEdit *edit, const QString &text)
{
    // The keyboard's paste, which a read-only field refuses.
    QGuiApplication::clipboard()->setText(text);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

class BadInputTest : public QObject
{
    Q_OBJECT

    // Connected with the restricted editor and tube type 1 (20-50 mA) on every tube.
    static bool connect(AppHarness &h)
    {
        h.start();
        h.controller->setRestrictions(Restrictions::restricted());
        if (!h.connectModule())
            return false;
        for (ComboBox *combo : h.tubeTypes())
            combo->selectItemAtIndex(1);
        return h.controller->feedback().txtStatus.stringValue() == QStringLiteral("Connected");
    }

private slots:
    void numericField_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("input");
        for (int f = 0; f < int(std::size(kNumericFields)); ++f)
            for (int i = 0; i < int(std::size(kNumericInputs)); ++i)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(kNumericFields[f].name),
                                                                     QString::fromLatin1(kNumericInputs[i].label))))
                    << f << i;
    }

    void numericField()
    {
        QFETCH(int, field);
        QFETCH(int, input);
        const NumericField &target = kNumericFields[field];
        const NumericInput &in = kNumericInputs[input];
        AppHarness h;
        QVERIFY(connect(h));
        // The restricted editor locks the fault currents; they are edited in the full one.
        if (target.unlock == QByteArrayView("btnEditFC"))
            h.controller->setRestrictions(Restrictions::none());
        if (target.unlock)
            h.window->findChild<QPushButton *>(QString::fromLatin1(target.unlock))->click();
        auto *edit = h.window->findChild<QLineEdit *>(QString::fromLatin1(target.name));
        QVERIFY(edit);
        // The restricted editor shows the fault time as a label; every other field takes input.
        QCOMPARE(edit->isReadOnly(), target.name == QByteArrayView("txtFT"));
        const QString shownBefore = edit->text();
        const QByteArray moduleBefore = h.moduleBytes();
        const QStringList historyBefore = historyLines(h);
        const int callsBefore = int(h.programmerCalls().size());

        // What the field ends up holding: a paste into a read-only field changes nothing, and a
        // settings field refuses a paste that holds anything but digits.
        QString entered = in.text;
        if (in.paste) {
            pasteInto(edit, in.text);
            entered = shownBefore;
        } else {
            edit->setText(in.text);
        }
        QCOMPARE(edit->text(), entered);

        int saved = 0;
        QString message;
        if (in.paste && entered == shownBefore) {
            saved = shownBefore.toInt();
        } else {
            switch (in.reads) {
            case Reads::Low: message = target.low; break;
            case Reads::High: message = target.high; break;
            case Reads::TwentyFive: saved = 25; message = target.at25; break;
            }
        }

        h.controller->device().doSave(h.button("btnSave").widget());
        if (!message.isEmpty()) {
            QCOMPARE(h.alerts.messages(), QStringList{message});
            QCOMPARE(int(h.programmerCalls().size()), callsBefore); // no programming run
            QCOMPARE(historyLines(h), historyBefore);
            QCOMPARE(h.moduleBytes(), moduleBefore);
        } else {
            QVERIFY2(h.alerts.asked.isEmpty(), qPrintable(h.alerts.messages().join(u'\n')));
            QVERIFY(h.waitForRun());
            const QStringList top = historyLines(h).value(0).split(kFieldSeparator);
            QCOMPARE(top.value(target.recordField), QString::number(saved));
            QCOMPARE(cellValue(h.moduleBytes(), target.cell, target.width), saved * target.scale);
        }
        for (const QString &line : historyLines(h))
            QCOMPARE(line.count(kFieldSeparator) + 1, kRecordFieldCount);
    }

    void textField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("recordField");
        QTest::addColumn<int>("input");
        for (const auto &[name, recordField] : {std::pair{"txtAmpName", int(FieldAmpName)}, std::pair{"txtNotes", int(FieldNotes)}})
            for (int i = 0; i < int(std::size(kTextInputs)); ++i)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(name),
                                                                     QString::fromLatin1(kTextInputs[i].label))))
                    << QString::fromLatin1(name) << recordField << i;
    }

    // Written safely: the record keeps 24 fields and the text minus what would split it; the
    // module is programmed as for any save.
    void textField()
    {
        QFETCH(QString, field);
        QFETCH(int, recordField);
        QFETCH(int, input);
        const TextInput &in = kTextInputs[input];
        AppHarness h;
        QVERIFY(connect(h));
        if (field == QStringLiteral("txtAmpName"))
            h.button("btnEditAmpName").button()->click();
        h.field("txtBCAP1").setStringValue(QStringLiteral("40"));
        auto *edit = h.window->findChild<QLineEdit *>(field);
        QVERIFY(edit);
        edit->setText(in.text);
        QCOMPARE(edit->text(), in.text);

        h.controller->device().doSave(h.button("btnSave").widget());
        QVERIFY2(h.alerts.asked.isEmpty(), qPrintable(h.alerts.messages().join(u'\n')));
        QVERIFY(h.waitForRun());
        const QStringList lines = historyLines(h);
        QCOMPARE(lines.value(0).split(kFieldSeparator).value(recordField), in.recorded);
        for (const QString &line : lines)
            QCOMPARE(line.count(kFieldSeparator) + 1, kRecordFieldCount);
        QCOMPARE(cellValue(h.moduleBytes(), 0x00, 2), 40 * 4);
    }
};

QTEST_MAIN(BadInputTest)
#include "test_bad_input.moc"
