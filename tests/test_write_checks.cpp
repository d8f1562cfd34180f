// The checks every image passes on its way to the module, and the counter rule, on plain images.
#include "eeprom/FieldMap.h"
#include "session/WriteChecks.h"

#include <QtTest>

using eeprom::Field;

namespace {

void setCells(EepromImage &image, int cell, int width, int value)
{
    for (int i = width - 1; i >= 0; --i, value /= 256)
        image[std::size_t(cell + i)] = std::uint32_t(value % 256);
}

// A module as the factory leaves it: bias 30/25 mA, fault currents 10-100 mA, fault time 1 s,
// audio threshold 50, 1234 hours, fault counter 1 at 1.
EepromImage factory()
{
    EepromImage image{};
    for (int t = 0; t < 4; ++t) {
        setCells(image, 0x00 + 2 * t, 2, 30 * 4);
        setCells(image, 0x08 + 2 * t, 2, 25 * 4);
    }
    setCells(image, 0x10, 2, 100 * 4);
    setCells(image, 0x12, 2, 10 * 4);
    setCells(image, 0x14, 2, 1 * 2);
    setCells(image, 0x1A, 3, 12345);
    setCells(image, 0x1E, 1, 50 * 2);
    setCells(image, 0x38, 3, 1234);
    setCells(image, 0x6A, 1, 1);
    return withCopiesOfSettings(image);
}

constexpr std::array<int, 4> kTyped{1, 1, 1, 1};
constexpr std::array<int, 4> kUntyped{};

} // namespace

class TestWriteChecks : public QObject
{
    Q_OBJECT
private slots:
    void imagesAreCheckedAsSaveChecksThem_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("value"); // stored units; -1: the image is the module's own
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("message"); // empty: sent
        const QString idle = QStringLiteral("Acceptable range for Bias Current Idle (mA) is %1, please check your input.");
        QTest::newRow("module's own settings, untyped") << 0 << 0 << -1 << true << false << QString();
        QTest::newRow("bias within the type's range") << 0x00 << 2 << 35 * 4 << true << true << QString();
        QTest::newRow("bias beyond the type's range") << 0x00 << 2 << 60 * 4 << true << true
            << QStringLiteral("Acceptable range for Tube 1 - Bias Current Audio Present (mA) is 20-50, please check your input.");
        QTest::newRow("no tube type, restricted") << 0x00 << 2 << 35 * 4 << true << false
                                                  << QStringLiteral("You must select a Tube Type for Tube 1");
        QTest::newRow("no tube type, full editor") << 0x00 << 2 << 35 * 4 << false << false << QString();
        QTest::newRow("idle 100 mA, restricted") << 0x08 << 2 << 100 * 4 << true << true << idle.arg(QStringLiteral("10-30"));
        QTest::newRow("idle 100 mA, full editor") << 0x08 << 2 << 100 * 4 << false << true << QString();
        QTest::newRow("fault time locked") << 0x14 << 2 << 2 * 2 << true << true
            << QStringLiteral("Fault time is locked in this build and cannot be changed (module 1, the image 2).");
        QTest::newRow("fault time, full editor") << 0x14 << 2 << 2 * 2 << false << true << QString();
        QTest::newRow("fault time beyond its range") << 0x14 << 2 << 50 * 2 << false << true
            << QStringLiteral("Acceptable range for Fault Time (Seconds) is 1-10, please check your input.");
    }
    void imagesAreCheckedAsSaveChecksThem()
    {
        QFETCH(int, cell);
        QFETCH(int, width);
        QFETCH(int, value);
        QFETCH(bool, restricted);
        QFETCH(bool, typed);
        QFETCH(QString, message);
        const EepromImage module = factory();
        EepromImage toSend = module;
        if (value >= 0)
            setCells(toSend, cell, width, value);
        const WriteChecks checks{typed ? kTyped : kUntyped, restricted ? Restrictions::restricted() : Restrictions::none()};
        const ImageVerdict verdict = checkImage(toSend, module, checks);
        QCOMPARE(verdict.message, message);
        QCOMPARE(verdict.ok(), message.isEmpty());
    }

    // Counters the module ran up stay unless they are to go back; only counters are taken.
    void countersFollowTheRule()
    {
        const EepromImage module = factory();
        EepromImage old = module;
        setCells(old, 0x38, 3, 10);
        setCells(old, 0x6A, 1, 7);
        setCells(old, 0x00, 2, 35 * 4);
        const EepromImage kept = withCounters(old, module, CounterRule::KeepModule);
        QCOMPARE(eeprom::shownValue(kept, Field::TSH), 1234);
        QCOMPARE(eeprom::shownValue(kept, Field::T1), 1);
        QCOMPARE(eeprom::shownValue(kept, Field::BCAP1), 35);
        QCOMPARE(withCounters(old, module, CounterRule::FromImage), old);
    }

    void copiesFollowTheSettings()
    {
        EepromImage image = factory();
        setCells(image, 0x48, 2, 999);
        setCells(image, 0x02, 2, 40 * 4);
        const EepromImage copied = withCopiesOfSettings(image);
        for (int offset : eeprom::biasMirrorOffsets)
            for (int cell = 0; cell < eeprom::biasBlockSize; ++cell)
                QCOMPARE(copied[std::size_t(offset + cell)], image[std::size_t(cell)]);
        QCOMPARE(copied[0x02], image[0x02]);
    }
};

QTEST_APPLESS_MAIN(TestWriteChecks)
#include "test_write_checks.moc"
