// The settings checks: every bound on both sides, which message wins, the fault-current swap,
// tube types with the restricted editor, and inputs too large for 32-bit arithmetic.
#include "settings/TubeRanges.h"
#include "settings/IntValue.h"
#include "settings/Validation.h"

#include <QtTest>

#include <climits>
#include <functional>

// Feeds tables of settings to the checks and compares which of them failed, the message and code
// that result, and the fields named as the cause. Rows start from one valid input and change only
// what they are about, so a failure can be traced to that change. validateSettings runs its checks
// in the order of their numbers, 1 to 15, and the last failure decides message and code. The
// conversion to stored units and the ranges offered to the user are tested beside it. The input
// type is registered here because rows carry whole inputs.
Q_DECLARE_METATYPE(SettingsInput)

namespace {

// Passes every check: common mode, no tube types, values inside every range.
SettingsInput validInput()
{
    // Members not set here keep their defaults. The fault currents are 90 apart, so a row can move
    // one of them without running into the minimum difference by accident.
    SettingsInput in;
    in.bcap = {30, 30, 30, 30};
    in.bci = {30, 30, 30, 30};
    in.fcMin = 10;
    in.fcMax = 100;
    in.faultTime = 1;
    in.audioThreshold = 50;
    return in;
}

// Works on a fresh copy each time, so no row can affect another.
SettingsInput with(const std::function<void(SettingsInput &)> &change)
{
    SettingsInput in = validInput();
    change(in);
    return in;
}

// Restricted editor, individual modes, every tube with type 1 (20-50 mA).
SettingsInput restricted(const std::function<void(SettingsInput &)> &change)
{
    // The caller's change runs last and can therefore undo any of this, such as taking a tube's
    // type away. The idle value of 30 from the valid input is exactly the restricted upper limit
    // and still passes.
    return with([&](SettingsInput &in) {
        in.restrictions = Restrictions::restricted();
        in.bcapIndividual = in.bciIndividual = true;
        in.tubeType = {1, 1, 1, 1};
        change(in);
    });
}

// The limits are filled in by the rows with arg(), since they depend on the tube type; messages
// with fixed limits are written out whole.
const QString kTube1Range =
    QStringLiteral("Acceptable range for Tube 1 - Bias Current Audio Present (mA) is %1-%2, please check your input.");
const QString kIdleRange =
    QStringLiteral("Acceptable range for Bias Current Idle (mA) is %1-%2, please check your input.");
const QString kFaultTime =
    QStringLiteral("Acceptable range for Fault Time (Seconds) is 1-10, please check your input.");
const QString kDifference =
    QStringLiteral("Fault Currents should have a difference of at least 5 (mA), please check your input.");
const QString kMinAboveMax =
    QStringLiteral("Fault Currents Min should be smaller value than Fault Currents Max, please check your input.");

// The exact number does not matter to the tests. It must only lie outside every range, so that a
// text of 10,000 digits is refused and does not wrap to something acceptable.
const int kHugeText = leadingInt(QString(10000, u'9'));

} // namespace

// The functions ending in _data fill the tables; Qt Test runs the function of the same name once
// for each row.
class TestValidation : public QObject
{
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
    void storedUnitsFollowTheModes();
    void failingChecksNameTheirFields_data();
    void failingChecksNameTheirFields();
    void rangesFollowTypesAndRestrictions_data();
    void rangesFollowTypesAndRestrictions();
};

void TestValidation::checks_data()
{
    QTest::addColumn<SettingsInput>("input");
    // Numbers in the order the checks run. Tubes go from 4 down to 1: checks 1 to 4 are about a
    // missing type and 5 to 8 about the current with audio. Then come idle current 9, threshold
    // 10, fault maximum 11, fault minimum 12, their distance 13, their order 14 and fault time 15.
    QTest::addColumn<QList<int>>("failed");
    QTest::addColumn<QString>("message"); // empty: not compared

    using L = QList<int>;
    QTest::newRow("all valid") << validInput() << L{} << QString();

    // Audio threshold 1-100, fault time 1-10.
    QTest::newRow("AT 1") << with([](auto &s) { s.audioThreshold = 1; }) << L{} << QString();
    QTest::newRow("AT 100") << with([](auto &s) { s.audioThreshold = 100; }) << L{} << QString();
    // Goes through leadingInt to show that an empty field reads as 0 and is refused like a typed
    // 0.
    QTest::newRow("AT 0 (empty text)") << with([](auto &s) { s.audioThreshold = leadingInt(u""); }) << L{10}
        << QStringLiteral("Acceptable range for Audio Threshold Value is 1-100, please check your input.");
    QTest::newRow("AT 101") << with([](auto &s) { s.audioThreshold = 101; }) << L{10} << QString();
    QTest::newRow("FT 1") << with([](auto &s) { s.faultTime = 1; }) << L{} << QString();
    QTest::newRow("FT 10") << with([](auto &s) { s.faultTime = 10; }) << L{} << QString();
    QTest::newRow("FT 0") << with([](auto &s) { s.faultTime = 0; }) << L{15} << kFaultTime;
    QTest::newRow("FT 11") << with([](auto &s) { s.faultTime = 11; }) << L{15} << kFaultTime;
    // Both checks fail and both are listed, but the fault time is checked later, so its message is
    // the one shown.
    QTest::newRow("AT 0 and FT 0: last message wins") << with([](auto &s) { s.audioThreshold = s.faultTime = 0; })
                                                     << L{10, 15} << kFaultTime;

    // Fault currents: max 10-200, min 5-195, at least 5 apart, min not above max.
    QTest::newRow("FC 5/10") << with([](auto &s) { s.fcMin = 5; s.fcMax = 10; }) << L{} << QString();
    QTest::newRow("FC 100/200") << with([](auto &s) { s.fcMin = 100; s.fcMax = 200; }) << L{} << QString();
    QTest::newRow("FC 195/200") << with([](auto &s) { s.fcMin = 195; s.fcMax = 200; }) << L{} << QString();
    QTest::newRow("FC max 201") << with([](auto &s) { s.fcMax = 201; }) << L{11}
        << QStringLiteral("Acceptable range for Fault Currents Max (mA) is 10-200, please check your input.");
    // Both values are one below their limits but still 5 apart, so check 13 stays out of the list.
    QTest::newRow("FC 4/9") << with([](auto &s) { s.fcMin = 4; s.fcMax = 9; }) << L{11, 12} << QString();
    QTest::newRow("FC min 4") << with([](auto &s) { s.fcMin = 4; }) << L{12}
        << QStringLiteral("Acceptable range for Fault Currents Min (mA) is 5-195, please check your input.");
    // 196 is above the minimum's limit of 195 and only 4 below 200, so two checks fail, and the
    // message is that of the later one.
    QTest::newRow("FC 196/200") << with([](auto &s) { s.fcMin = 196; s.fcMax = 200; }) << L{12, 13} << kDifference;
    QTest::newRow("FC min = max") << with([](auto &s) { s.fcMin = s.fcMax = 50; }) << L{13} << kDifference;
    QTest::newRow("FC 5 apart") << with([](auto &s) { s.fcMin = 50; s.fcMax = 55; }) << L{} << QString();
    QTest::newRow("FC 4 apart") << with([](auto &s) { s.fcMin = 50; s.fcMax = 54; }) << L{13} << kDifference;
    // The distance keeps its sign: 40 - 50 = -10 is less than 5, so check 13 fails together with
    // 14. Check 14 is also what asks for the two values to be swapped.
    QTest::newRow("FC min 50 max 40: swap") << with([](auto &s) { s.fcMin = 50; s.fcMax = 40; }) << L{13, 14}
                                            << kMinAboveMax;
    QTest::newRow("FC swapped back") << with([](auto &s) { s.fcMin = 40; s.fcMax = 50; }) << L{} << QString();

    // Idle bias 10-100, or 10-30 with the restricted editor.
    QTest::newRow("BCI 10") << with([](auto &s) { s.bci[0] = 10; }) << L{} << QString();
    QTest::newRow("BCI 100") << with([](auto &s) { s.bci[0] = 100; }) << L{} << QString();
    QTest::newRow("BCI 9") << with([](auto &s) { s.bci[0] = 9; }) << L{9} << kIdleRange.arg(10).arg(100);
    QTest::newRow("BCI 101") << with([](auto &s) { s.bci[0] = 101; }) << L{9} << kIdleRange.arg(10).arg(100);
    // One check covers the idle currents of all four tubes, so a single bad tube gives a single 9.
    QTest::newRow("BCI tube 3 101 individual") << with([](auto &s) { s.bciIndividual = true; s.bci[2] = 101; })
                                               << L{9} << QString();
    // In common mode the other tubes' own values are not looked at, so 101 on tube 3 does no harm.
    QTest::newRow("BCI tube 3 101 common: tube 1 counts")
        << with([](auto &s) { s.bci[2] = 101; }) << L{} << QString();
    QTest::newRow("ZKT BCI 30") << restricted([](auto &s) { s.bci[3] = 30; }) << L{} << QString();
    QTest::newRow("ZKT BCI 31") << restricted([](auto &s) { s.bci[3] = 31; }) << L{9} << kIdleRange.arg(10).arg(30);
    QTest::newRow("ZKT BCI 10") << restricted([](auto &s) { s.bci[1] = 10; }) << L{} << QString();
    QTest::newRow("ZKT BCI 9") << restricted([](auto &s) { s.bci[1] = 9; }) << L{9} << kIdleRange.arg(10).arg(30);

    // Bias with audio against the tube type's range; row 0 (no type) is 10-100.
    QTest::newRow("no type 10") << with([](auto &s) { s.bcap[0] = 10; }) << L{} << QString();
    QTest::newRow("no type 100") << with([](auto &s) { s.bcap[0] = 100; }) << L{} << QString();
    // Tube 1's value stands for all four tubes, so all four checks fail on it. Tube 1 is checked
    // last, which is why its name is in the message.
    QTest::newRow("no type 9, common: every tube") << with([](auto &s) { s.bcap[0] = 9; }) << L{5, 6, 7, 8}
                                                   << kTube1Range.arg(10).arg(100);
    QTest::newRow("no type 101 on tube 4") << with([](auto &s) { s.bcapIndividual = true; s.bcap[3] = 101; })
        << L{5}
        << QStringLiteral("Acceptable range for Tube 4 - Bias Current Audio Present (mA) is 10-100, please check your input.");
    QTest::newRow("type 4 on tube 2: 20") << with([](auto &s) { s.bcapIndividual = true; s.tubeType[1] = 4; s.bcap[1] = 20; })
                                          << L{} << QString();
    QTest::newRow("type 4 on tube 2: 30") << with([](auto &s) { s.bcapIndividual = true; s.tubeType[1] = 4; s.bcap[1] = 30; })
                                          << L{} << QString();
    // Type 4 allows 20 to 30. The 19 would pass without a type, so the row shows that the range
    // comes from this tube's type.
    QTest::newRow("type 4 on tube 2: 19") << with([](auto &s) { s.bcapIndividual = true; s.tubeType[1] = 4; s.bcap[1] = 19; })
        << L{7}
        << QStringLiteral("Acceptable range for Tube 2 - Bias Current Audio Present (mA) is 20-30, please check your input.");
    QTest::newRow("type 4 on tube 2: 31") << with([](auto &s) { s.bcapIndividual = true; s.tubeType[1] = 4; s.bcap[1] = 31; })
                                          << L{7} << QString();
    // The other tubes hold 25, which type 4 allows, and have no type of their own. They fail all
    // the same, because both value and type are taken from tube 1.
    QTest::newRow("common: tube 1's type for all") << with([](auto &s) { s.tubeType = {4, 0, 0, 0}; s.bcap = {31, 25, 25, 25}; })
                                                   << L{5, 6, 7, 8} << kTube1Range.arg(20).arg(30);
    // Neither the impossible types 99 and -1 nor the zeros of tubes 2 to 4 matter as long as the
    // mode is common.
    QTest::newRow("common: types 2-4 ignored") << with([](auto &s) { s.tubeType = {0, 4, 99, -1}; s.bcap = {50, 0, 0, 0}; })
                                               << L{} << QString();

    // Tube types required by the restricted editor.
    QTest::newRow("ZKT common, no type") << with([](auto &s) { s.restrictions = Restrictions::restricted(); })
                                         << L{4} << QStringLiteral("You must select a Tube Type for Tube 1");
    // A missing type does not stop the range checks: 101 is held against the range for no type, 10
    // to 100, and that later message replaces the one about the type.
    QTest::newRow("ZKT common, no type, 101: range wins") << with([](auto &s) { s.restrictions = Restrictions::restricted(); s.bcap[0] = 101; })
                                                         << L{4, 5, 6, 7, 8} << kTube1Range.arg(10).arg(100);
    QTest::newRow("ZKT common, type 1") << with([](auto &s) { s.restrictions = Restrictions::restricted(); s.tubeType[0] = 1; })
                                        << L{} << QString();
    // Tube 4 is check 1 and tube 2 is check 3. Tube 2 comes later and gives the message.
    QTest::newRow("ZKT individual, tubes 2 and 4 without type") << restricted([](auto &s) { s.tubeType = {1, 0, 1, 0}; })
        << L{1, 3} << QStringLiteral("You must select a Tube Type for Tube 2");
    QTest::newRow("ZKT individual, no types") << restricted([](auto &s) { s.tubeType = {0, 0, 0, 0}; })
                                              << L{1, 2, 3, 4} << QStringLiteral("You must select a Tube Type for Tube 1");
    QTest::newRow("no ZKT, individual, no types") << with([](auto &s) { s.bcapIndividual = true; }) << L{} << QString();

    // An index no combo-box item has is no valid type: refused, never checked against an empty row.
    QTest::newRow("tube 3 index 12") << with([](auto &s) { s.bcapIndividual = true; s.tubeType[2] = 12; s.bcap[2] = 0; })
        << L{6}
        << QStringLiteral("Acceptable range for Tube 3 - Bias Current Audio Present (mA) is 10-100, please check your input.");
    // The current is 30 and would fit 10 to 100, so it is the index alone that is refused.
    QTest::newRow("tube 3 index -1") << with([](auto &s) { s.bcapIndividual = true; s.tubeType[2] = -1; }) << L{6}
                                     << QString();
    // A negative index also counts as having no type, so check 4 fails as well as the four range
    // checks.
    QTest::newRow("ZKT tube 1 index -1") << with([](auto &s) { s.restrictions = Restrictions::restricted(); s.tubeType[0] = -1; })
                                         << L{4, 5, 6, 7, 8} << QString();

    // Values whose stored form does not fit 32 bits fail instead of wrapping into range:
    // 1073741849 x 4 is 2^32 + 100.
    QTest::newRow("FC max x4 wraps to 100") << with([](auto &s) { s.fcMax = 1073741849; }) << L{11} << QString();
    // Wrapped to 32 bits, the stored value would be 100, which is 25 mA and inside the range, so
    // this passes only if the test is made before or without the overflow.
    QTest::newRow("BCAP x4 wraps to 25 mA") << with([](auto &s) { s.bcap[0] = 1073741849; }) << L{5, 6, 7, 8} << QString();
    QTest::newRow("BCI x4 wraps to 25 mA") << with([](auto &s) { s.bci[0] = 1073741849; }) << L{9} << QString();
    QTest::newRow("FT x2 wraps") << with([](auto &s) { s.faultTime = INT_MAX; }) << L{15} << QString();
    QTest::newRow("AT most negative") << with([](auto &s) { s.audioThreshold = INT_MIN; }) << L{10} << QString();
    // The true distance is 2^32 - 1. In 32 bits it would become -1 and fail check 13 too; the list
    // without 13 shows that it is worked out in a wider type.
    QTest::newRow("FC extremes: difference not wrapped") << with([](auto &s) { s.fcMin = INT_MIN; s.fcMax = INT_MAX; })
                                                         << L{11, 12} << QString();
    QTest::newRow("FC 10,000 digits") << with([](auto &s) { s.fcMin = 10; s.fcMax = kHugeText; }) << L{11} << QString();
    QTest::newRow("BCAP 10,000 digits") << with([](auto &s) { s.bcap[0] = kHugeText; }) << L{5, 6, 7, 8} << QString();
    QTest::newRow("BCAP -10,000 digits") << with([](auto &s) { s.bcap[0] = leadingInt(u'-' + QString(10000, u'9')); })
                                         << L{5, 6, 7, 8} << QString();
}

// Besides the table's own columns, this checks what has to hold between the parts of any result:
// ok, swap request, message and code must all agree with the list of failures.
void TestValidation::checks()
{
    QFETCH(SettingsInput, input);
    QFETCH(QList<int>, failed);
    QFETCH(QString, message);

    const ValidationResult result = validateSettings(input);
    // Compares the order as well as the numbers, since the order decides which message wins.
    QCOMPARE(result.failedChecks, failed);
    QCOMPARE(result.ok(), failed.isEmpty());
    QCOMPARE(result.swapFaultCurrents, failed.contains(14));
    // A good result must carry no text. For failing rows an empty expected message only means that
    // the row leaves the text open.
    if (failed.isEmpty())
        QVERIFY(result.message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(result.message, message);
    // The code is that of the last failing check.
    static const QMap<int, int> codeOfCheck{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1},  {6, 1},  {7, 1}, {8, 1},
                                            {9, 2}, {10, 3}, {11, 4}, {12, 5}, {13, 8}, {14, 7}, {15, 6}};
    // Codes group the checks and do not rise with them: 13, 14 and 15 give 8, 7 and 6. So failures
    // 10 and 15 give code 6, and 13 and 14 give 7.
    QCOMPARE(result.code, failed.isEmpty() ? 0 : codeOfCheck.value(failed.last()));
}

// Currents are stored times 4, fault time and threshold times 2. The two modes are set differently
// here, so each must be applied to its own group of values.
void TestValidation::storedUnitsFollowTheModes()
{
    SettingsInput in = validInput();
    in.bcap = {25, 40, 41, 42}; // common mode: tubes 2-4 take tube 1's value
    in.bciIndividual = true;
    in.bci = {11, 12, 13, 14};
    in.fcMin = 7;
    in.fcMax = 200;
    in.faultTime = 3;
    in.audioThreshold = 100;
    const eeprom::StoredSettings stored = storedSettings(in);
    // All four are tube 1's 25 * 4; the 40, 41 and 42 are dropped. The extra brackets keep the
    // commas of the list from being read as macro arguments.
    QCOMPARE(stored.bcap, (std::array<std::int32_t, 4>{100, 100, 100, 100}));
    // In individual mode each tube keeps its own value, from 11 * 4 = 44 to 14 * 4 = 56.
    QCOMPARE(stored.bci, (std::array<std::int32_t, 4>{44, 48, 52, 56}));
    QCOMPARE(stored.fcMin, 28);
    QCOMPARE(stored.fcMax, 800);
    QCOMPARE(stored.faultTime, 6);
    QCOMPARE(stored.audioThreshold, 200);
}

using eeprom::Field;
using Fields = QList<Field>;

// What each failing check is about, in the order the checks ran: the field a person types
// the value into (tube 1 in common mode) or the tube whose type is missing.
void TestValidation::failingChecksNameTheirFields_data()
{
    QTest::addColumn<SettingsInput>("input");
    // One inner list for each failed check, because a single check can be about several fields or
    // about none.
    QTest::addColumn<QList<Fields>>("fields");
    QTest::addColumn<QList<int>>("tubes"); // tube without a type per failure, -1 for none
    QTest::newRow("tube 3 in individual mode")
        << with([](SettingsInput &in) { in.bcapIndividual = true; in.bcap[2] = 200; })
        << QList<Fields>{{Field::BCAP3}} << QList<int>{-1};
    // Tubes 2 to 4 fail as well, but their fields are not where the value is typed, so the user is
    // sent to tube 1's field four times.
    QTest::newRow("common mode: every tube's check is tube 1's field")
        << with([](SettingsInput &in) { in.bcap[0] = 200; })
        << QList<Fields>{{Field::BCAP1}, {Field::BCAP1}, {Field::BCAP1}, {Field::BCAP1}} << QList<int>{-1, -1, -1, -1};
    // One failure naming two fields: 5 is below 10 and 500 above 100, while the two tubes at 30
    // are left out.
    QTest::newRow("idle bias: only the tubes out of range")
        << with([](SettingsInput &in) { in.bciIndividual = true; in.bci = {30, 5, 30, 500}; })
        << QList<Fields>{{Field::BCI2, Field::BCI4}} << QList<int>{-1};
    // The maximum of 12 is within 10 to 200 but only 2 above the minimum of 10. Either field could
    // mend that, so both are named.
    QTest::newRow("fault currents too close, and the time")
        << with([](SettingsInput &in) { in.fcMax = 12; in.faultTime = 0; })
        << QList<Fields>{{Field::FCMin, Field::FCMax}, {Field::FT}} << QList<int>{-1, -1};
    // Tubes are counted from 0 here, so 1 is tube 2. A missing type belongs to no text field,
    // hence the empty list in front of the threshold's.
    QTest::newRow("missing type, then the threshold")
        << restricted([](SettingsInput &in) { in.tubeType[1] = 0; in.audioThreshold = 0; })
        << QList<Fields>{{}, {Field::AT}} << QList<int>{1, -1};
}

void TestValidation::failingChecksNameTheirFields()
{
    QFETCH(SettingsInput, input);
    QFETCH(QList<Fields>, fields);
    QFETCH(QList<int>, tubes);
    const ValidationResult result = validateSettings(input);
    // The two lists run side by side: entry n of subjects explains entry n of failedChecks.
    QCOMPARE(result.subjects.size(), result.failedChecks.size());
    // The subjects are split into two plain lists so that they can be compared with the table's
    // columns and printed when they differ.
    QList<Fields> named;
    QList<int> tubeOf;
    for (const CheckSubject &subject : result.subjects) {
        named.append(subject.fields);
        tubeOf.append(subject.tubeWithoutType);
    }
    QCOMPARE(named, fields);
    QCOMPARE(tubeOf, tubes);
}

// The range a field's tooltip and hint show is the one its check applies.
void TestValidation::rangesFollowTypesAndRestrictions_data()
{
    QTest::addColumn<SettingsInput>("input");
    QTest::addColumn<Field>("field");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("no type") << validInput() << Field::BCAP2 << 10 << 100;
    QTest::newRow("tube 3's type") << restricted([](SettingsInput &in) { in.tubeType[2] = 4; }) << Field::BCAP3 << 20 << 30;
    // Tube 1's type 3 gives 20 to 45. If tube 4's own type 4 were used, the upper limit would be
    // 30.
    QTest::newRow("common mode: tube 1's type")
        << with([](SettingsInput &in) { in.tubeType = {3, 4, 4, 4}; }) << Field::BCAP4 << 20 << 45;
    QTest::newRow("idle") << validInput() << Field::BCI1 << 10 << 100;
    // The restricted editor lowers the idle limit from 100 to 30 whatever the tube types are.
    QTest::newRow("idle, restricted") << restricted([](SettingsInput &) {}) << Field::BCI4 << 10 << 30;
    QTest::newRow("fault minimum") << validInput() << Field::FCMin << 5 << 195;
    QTest::newRow("fault time") << validInput() << Field::FT << 1 << 10;
    QTest::newRow("threshold") << validInput() << Field::AT << 1 << 100;
}

void TestValidation::rangesFollowTypesAndRestrictions()
{
    QFETCH(SettingsInput, input);
    QFETCH(Field, field);
    QFETCH(int, low);
    QFETCH(int, high);
    const std::optional<ValueRange> range = allowedRange(field, input);
    // Has to come before the comparisons, which read the value and need one to be there.
    QVERIFY(range);
    QCOMPARE(range->low, low);
    QCOMPARE(range->high, high);
    // A field the user cannot set a value for has no range, and the empty result says so. The
    // input makes no difference, so this is repeated with every row.
    QVERIFY(!allowedRange(Field::TSH, input));
}

// The checks are plain functions without widgets or events, so the tests run without an
// application object.
QTEST_APPLESS_MAIN(TestValidation)
#include "test_validation.moc"
