// docs/eeprom-layout.md against the field map: every row of its table is a row of
// eeprom::fieldMap with the same cells, name, scale, mirrors and reset, and the cells it lists
// as outside the map are exactly those no field and no mirror covers.
#include "eeprom/FieldMap.h"
#include "settings/NamedValues.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <set>

namespace {

const QString kDocument = QStringLiteral(HALVORIX_FIXTURES_DIR "/../../docs/eeprom-layout.md");

struct DocRow {
    int address = -1;
    QStringList columns; // Address, Cells, Field, Shown value, Mirrors, Reset
};

int hexNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 16);
    return ok ? value : -1;
}

// "raw" is scale 1, "raw ÷ 4, mA" scale 4; the unit after the comma is for the reader.
int scaleOf(const QString &shown)
{
    static const QRegularExpression pattern(QStringLiteral("^raw(?: ÷ (\\d+))?(?:, .+)?$"));
    const QRegularExpressionMatch match = pattern.match(shown);
    if (!match.hasMatch())
        return -1;
    return match.captured(1).isEmpty() ? 1 : match.captured(1).toInt();
}

// "mA" of "raw ÷ 4, mA"; empty for a plain number.
QString unitOf(const QString &shown)
{
    const qsizetype comma = shown.indexOf(QStringLiteral(", "));
    return comma < 0 ? QString() : shown.mid(comma + 2);
}

// "0x40, 0x50" or "—".
QList<int> mirrorsOf(const QString &text)
{
    QList<int> addresses;
    if (text == u"—")
        return addresses;
    for (const QString &part : text.split(u','))
        addresses.append(hexNumber(part));
    return addresses;
}

// The cells a range list such as "0x18-0x19, 0x1D" names.
std::set<int> cellsOf(const QString &ranges)
{
    std::set<int> cells;
    for (const QString &part : ranges.split(u',')) {
        const QStringList ends = part.split(u'-');
        const int first = hexNumber(ends.first());
        const int last = hexNumber(ends.last());
        for (int cell = first; first >= 0 && cell <= last; ++cell)
            cells.insert(cell);
    }
    return cells;
}

} // namespace

class TestEepromLayoutDoc : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QFile file(kDocument);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(kDocument));
        text = QString::fromUtf8(file.readAll());
        for (const QString &line : text.split(u'\n')) {
            if (!line.startsWith(QStringLiteral("| 0x")))
                continue;
            DocRow row;
            row.columns = line.split(u'|');
            row.columns = row.columns.mid(1, row.columns.size() - 2);
            for (QString &column : row.columns)
                column = column.trimmed();
            QCOMPARE(row.columns.size(), 6);
            row.address = hexNumber(row.columns[0]);
            rows.append(row);
        }
    }

    void tableHasOneRowPerFieldInAddressOrder()
    {
        QCOMPARE(rows.size(), qsizetype(eeprom::fieldMap.size()));
        QVERIFY(std::is_sorted(rows.begin(), rows.end(),
                               [](const DocRow &a, const DocRow &b) { return a.address < b.address; }));
    }

    void rowMatchesTheFieldMap_data()
    {
        QTest::addColumn<int>("field");
        for (const eeprom::FieldSpec &mapRow : eeprom::fieldMap)
            QTest::newRow(mapRow.name) << int(mapRow.id);
    }

    void rowMatchesTheFieldMap()
    {
        QFETCH(int, field);
        const eeprom::FieldSpec &mapRow = eeprom::fieldSpec(eeprom::Field(field));
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const DocRow &r) { return r.address == mapRow.cell; });
        QVERIFY2(row != rows.end(), qPrintable(QStringLiteral("no row for 0x%1").arg(mapRow.cell, 2, 16, QChar(u'0'))));
        QCOMPARE(row->columns[0], QStringLiteral("0x%1").arg(mapRow.cell, 2, 16, QChar(u'0')).toUpper().replace(u'X', u'x'));
        QCOMPARE(row->columns[1].toInt(), mapRow.width);
        QCOMPARE(row->columns[2], QString::fromUtf8(mapRow.name));
        QCOMPARE(scaleOf(row->columns[3]), mapRow.scale);
        // Every setting and every value with a unit has the value table's unit, the one the
        // window, the tool and the history show; a setting without one is a plain number.
        for (const named::NamedValue &value : named::kNamedValues)
            if (value.field == mapRow.id && (value.kind == named::Kind::Setting || *value.unit))
                QCOMPARE(unitOf(row->columns[3]), QLatin1StringView(value.unit));

        QList<int> mirrors;
        if (mapRow.cell < eeprom::biasBlockSize)
            for (const int offset : eeprom::biasMirrorOffsets)
                mirrors.append(mapRow.cell + offset);
        QCOMPARE(mirrorsOf(row->columns[4]), mirrors);

        const bool resets = std::any_of(eeprom::counterMap.begin(), eeprom::counterMap.end(),
                                        [&](const eeprom::CounterSpec &c) { return c.field == mapRow.id; });
        QCOMPARE(row->columns[5], resets ? QStringLiteral("yes") : QStringLiteral("no"));
    }

    void cellsOutsideTheMapAreThoseNothingCovers()
    {
        static const QRegularExpression listed(QStringLiteral("\\*\\*Cells outside the map\\*\\* \\(([^)]*)\\)"));
        const QRegularExpressionMatch match = listed.match(text);
        QVERIFY(match.hasMatch());
        std::set<int> uncovered;
        for (int cell = 0; cell < 0x80; ++cell)
            uncovered.insert(cell);
        for (const eeprom::FieldSpec &mapRow : eeprom::fieldMap) {
            for (int i = 0; i < mapRow.width; ++i) {
                uncovered.erase(mapRow.cell + i);
                if (mapRow.cell + i < eeprom::biasBlockSize)
                    for (const int offset : eeprom::biasMirrorOffsets)
                        uncovered.erase(mapRow.cell + i + offset);
            }
        }
        QVERIFY(cellsOf(match.captured(1).simplified()) == uncovered);
    }

private:
    QString text;
    QList<DocRow> rows;
};

QTEST_APPLESS_MAIN(TestEepromLayoutDoc)
#include "test_eeprom_layout_doc.moc"
