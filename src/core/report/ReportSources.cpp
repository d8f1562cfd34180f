#include "report/ReportSources.h"

#include "history/HistoryBrowse.h"
#include "history/HistoryRecord.h"
#include "history/HistoryScan.h"
#include "session/ModuleSession.h"

#include <QFile>
#include <QSet>

namespace {

std::optional<EepromImage> imageOf(const Backup &backup)
{
    return readBackupFile(backup.path).image;
}

bool isOn(const QDateTime &time, const QDate &day)
{
    return time.toLocalTime().date() == day;
}

void addHistory(ReportSources &sources, const QString &historyFile, const QDate &today)
{
    const QString serial = QString::number(sources.serial);
    StoryCollector story;
    QStringList todaysNotes; // newest first, as the file holds them
    scanHistoryFile(historyFile, [&](const ScannedLine &line) {
        if (!isRecordOf(line.fields, serial))
            return true;
        story.add(line.number, line.fields);
        if (sources.records.size() < kReportHistoryRows) {
            QStringList fields;
            for (const QStringView field : line.fields)
                fields.append(field.toString());
            sources.records.append(fields);
        } else {
            ++sources.recordsLeftOut;
        }
        const QString notes = line.fields.value(FieldNotes).toString().trimmed();
        if (line.fields.size() > FieldNotes && !notes.isEmpty() && isOn(recordTime(line.fields.first()), today))
            todaysNotes.append(notes);
        return true;
    });
    sources.story = story.take();
    // Oldest first, each once: what was done in this visit, in the order it was done.
    QStringList notes;
    for (auto it = todaysNotes.crbegin(); it != todaysNotes.crend(); ++it)
        if (!notes.contains(*it))
            notes.append(*it);
    sources.notes = notes.join(u'\n');
}

} // namespace

ReportFiles ReportFiles::of(const ModuleSession &session)
{
    return {session.files().historyFile, session.backupsAndLog().dataFolder()};
}

ReportSources reportSourcesFromFiles(int serial, const ReportFiles &files, const QDateTime &now)
{
    ReportSources sources;
    sources.now = now;
    sources.serial = serial;
    const QDate today = now.toLocalTime().date();

    const QList<Backup> backups = BackupStore(files.dataFolder + QStringLiteral("/backups")).list(serial);
    if (!backups.isEmpty())
        sources.current = imageOf(backups.first());
    qsizetype firstToday = -1; // newest first: the last of today's is the visit's first
    for (qsizetype i = 0; i < backups.size() && isOn(backups[i].time, today); ++i)
        firstToday = i;
    sources.visitedToday = firstToday >= 0;
    if (sources.visitedToday) {
        if (backups[firstToday].kind == QLatin1String("read"))
            sources.visitStart = imageOf(backups[firstToday]);
        else if (firstToday + 1 < backups.size()) // today's read was the same as this one
            sources.visitStart = imageOf(backups[firstToday + 1]);
    }

    sources.lastCheck = lastLoggedCheck(files.dataFolder + QStringLiteral("/verification.log"), serial);
    sources.tubeTypes = tubetypelog::lastOf(tubetypelog::path(files.dataFolder), serial);
    addHistory(sources, files.historyFile, today);
    return sources;
}

std::optional<ReportSources> reportSourcesFromSession(const ModuleSession &session, const QDateTime &now)
{
    // The module as last read (after a write, its read-back), never the working image: that may
    // hold settings stored for a write that never reached the module.
    const std::optional<EepromImage> &read = session.knowledge().lastRead();
    if (!read)
        return std::nullopt;
    const int serial = eeprom::shownValue(*read, eeprom::Field::Serial);
    ReportSources sources = reportSourcesFromFiles(serial, ReportFiles::of(session), now);
    // A read the same as the newest backup keeps no backup of its own: the module was read today
    // all the same, as it was then.
    if (!sources.visitedToday) {
        sources.visitStart = sources.current ? sources.current : read;
        sources.visitedToday = true;
    }
    sources.current = read;
    const std::optional<WriteCheck> &check = session.backupsAndLog().lastCheck();
    if (check && check->serial == serial)
        sources.lastCheck = check;
    return sources;
}

std::optional<WriteCheck> lastLoggedCheck(const QString &logPath, int serial)
{
    return verificationlog::lastOf(logPath, serial);
}
