#include "report/ServiceReport.h"

#include "history/HistoryRecord.h"
#include "history/RecordFields.h"
#include "settings/NamedValues.h"
#include "settings/TubeRanges.h"

namespace {

QList<ReportLine> linesOf(const EepromImage &image, named::Kind kind)
{
    QList<ReportLine> lines;
    for (const named::NamedValue &row : named::kNamedValues)
        if (row.kind == kind)
            lines.append({QString::fromUtf8(named::nameOf(row)), named::valueText(row, named::valueOf(image, row))});
    return lines;
}

// Compares only the two end points: a value taken from 25 to 22 and back to 25 between the images
// gives no row. The numbers are compared, and texts are made just for rows that differ.
QList<ReportChange> changesBetween(const EepromImage &before, const EepromImage &after)
{
    QList<ReportChange> changes;
    for (const named::NamedValue &row : named::kNamedValues) {
        // Identity values stay out of the list, so a difference in them alone still counts as
        // nothing changed.
        if (row.kind == named::Kind::Identity)
            continue;
        const int b = named::valueOf(before, row), a = named::valueOf(after, row);
        if (a != b)
            changes.append({QString::fromUtf8(named::nameOf(row)), named::valueText(row, b), named::valueText(row, a)});
    }
    return changes;
}

// Shifts to the computer's time zone, so 12:03:27 UTC reads 14:03:27 at UTC+2. The history table's
// times do not pass through here and stay UTC.
QString localTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The record's fields i..i+3 as "30/30/30/30"; fields a short record lacks stay empty.
QString fourOf(const QStringList &fields, int first)
{
    // QStringList::value gives an empty string past the end, so a record that stops after two of
    // the four yields "30/30//".
    QStringList values;
    for (int i = first; i < first + 4; ++i)
        values.append(fields.value(i));
    return values.join(u'/');
}

// The history table's columns: the record field each shows (the first of a tube's four) and
// how each record fills it.
struct HistoryColumn {
    int field;
    QString (*cell)(const QStringList &fields);
};

constexpr HistoryColumn kHistoryColumns[] = {
    {FieldTime, [](const QStringList &f) { return f.value(FieldTime).left(kShownTimeLength); }},
    {FieldNotes, [](const QStringList &f) { return f.value(FieldNotes); }},
    {FieldBiasAudio1, [](const QStringList &f) { return fourOf(f, FieldBiasAudio1); }},
    {FieldBiasIdle1, [](const QStringList &f) { return fourOf(f, FieldBiasIdle1); }},
    {FieldFaultCurrentMin,
     [](const QStringList &f) { return QStringLiteral("%1-%2").arg(f.value(FieldFaultCurrentMin), f.value(FieldFaultCurrentMax)); }},
    {FieldTotalHours, [](const QStringList &f) { return f.value(FieldTotalHours); }},
    {FieldFaultCount1, [](const QStringList &f) { return fourOf(f, FieldFaultCount1); }},
};

// A column's header, named as the value table names its values: the record's own field
// ("Time (UTC)"), a tube's four by their quantity ("Idle bias current (mA)"), and the fault
// current's two limits together.
QString columnHeader(const HistoryColumn &column)
{
    const named::NamedValue *row = named::rowOfRecordField(column.field);
    if (!row)
        return recordFieldLabel(column.field);
    const QString name = column.field == FieldFaultCurrentMin ? QStringLiteral("Fault current minimum\u2013maximum")
                                                              : named::quantityNameOf(*row);
    return *row->unit ? QStringLiteral("%1 (%2)").arg(name, QLatin1StringView(row->unit)) : name;
}

} // namespace

QString verificationText(const std::optional<WriteCheck> &check)
{
    if (!check)
        return QStringLiteral("No write of this module is recorded.");
    // A check without a valid check time falls back to the time of the write.
    const QString at = localTime(check->checkedAt.isValid() ? check->checkedAt : check->writtenAt);
    switch (check->result) {
    case WriteCheck::Pending: return QStringLiteral("Written, not verified yet");
    case WriteCheck::Verified: return QStringLiteral("Written and verified at %1").arg(at);
    case WriteCheck::Failed: {
        // Differing cells explain a failure best; the reason is used only when none are listed.
        const QString details = check->differences.isEmpty() ? check->reason : describeReadBack(check->differences);
        return QStringLiteral("Verify failed at %1: %2").arg(at, details);
    }
    // Both texts go into one arg() call, so a "%1" inside the reason is not taken for a
    // placeholder.
    case WriteCheck::NotVerified: return QStringLiteral("Not verified (%1): %2").arg(at, check->reason);
    }
    return {};
}

ServiceReport serviceReport(const ReportSources &sources)
{
    ServiceReport report;
    report.shop = sources.shop;
    report.madeAt = sources.now.toLocalTime();
    report.serial = sources.serial;
    if (!sources.records.isEmpty())
        report.ampName = sources.records.first().value(FieldAmpName);

    if (sources.current) {
        const EepromImage &now = *sources.current;
        report.version = eeprom::shownValue(now, eeprom::Field::Version);
        report.settings = linesOf(now, named::Kind::Setting);
        report.counters = linesOf(now, named::Kind::Counter);
        if (!sources.visitedToday)
            report.changesNote = QStringLiteral("The module was not read or written today.");
        else if (!sources.visitStart)
            report.changesNote = QStringLiteral("No read of the module from before today's first write is kept.");
        else {
            report.changes = changesBetween(*sources.visitStart, now);
            report.changesNote = report.changes.isEmpty() ? QStringLiteral("Nothing was changed in this visit.")
                                                          : QStringLiteral("As first read today \u2192 as now.");
        }
    } else {
        report.changesNote = QStringLiteral("No image of this module is kept.");
    }

    if (sources.tubeTypes)
        for (std::size_t tube = 0; tube < 4; ++tube)
            report.tubeTypes.append({QStringLiteral("Tube %1").arg(tube + 1),
                                     QString::fromLatin1(tubeTypeName((*sources.tubeTypes)[tube]))});

    report.verification = verificationText(sources.lastCheck);
    if (sources.lastCheck)
        report.lastWrite = sources.lastCheck->what;

    for (const HistoryColumn &column : kHistoryColumns)
        report.historyHeader.append(columnHeader(column));
    const QList<QStringList> shown = sources.records.mid(0, kReportHistoryRows);
    for (const QStringList &fields : shown) {
        QStringList row;
        for (const HistoryColumn &column : kHistoryColumns)
            row.append(column.cell(fields));
        report.historyRows.append(row);
    }
    report.historyLeftOut = int(sources.records.size() - shown.size()) + sources.recordsLeftOut;
    report.story = sources.story;
    report.notes = sources.notes;
    return report;
}
