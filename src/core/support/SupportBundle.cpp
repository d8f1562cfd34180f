#include "support/SupportBundle.h"

#include "base/ProgramPlugin.h"
#include "base/TextFile.h"
#include "eeprom/CellMap.h"
#include "history/HistoryRecord.h"
#include "session/Backups.h"
#include "support/ArchiveInterface.h"
#include "support/ProgrammerRunLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>
#include <QtGlobal>

namespace bundle {

namespace {

constexpr qsizetype kMostOfOneFile = 1024 * 1024;

QByteArray programText()
{
    return QStringLiteral("Program: halvorix %1\n"
                          "Build options: diagnostic level %2, process-runner trace level %3, restricted editor %4\n"
                          "Compiler: %5\n"
                          "Qt: %6 (built with %7)\n"
                          "System: %8, %9 %10 on %11\n")
        .arg(QStringLiteral(HALVORIX_VERSION))
        .arg(HALVORIX_DEBUG_LEVEL)
        .arg(HALVORIX_TASK_DEBUG_LEVEL)
        .arg(HALVORIX_ZKT ? QStringLiteral("on") : QStringLiteral("off"))
        .arg(QStringLiteral(__VERSION__))
        .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR))
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::currentCpuArchitecture())
        .toUtf8();
}

// A file as it is, up to kMostOfOneFile; none when it is missing or cannot be read.
std::optional<QByteArray> fileBytes(const QString &path)
{
    FileReader file(path);
    if (!file.ok())
        return std::nullopt;
    QByteArray bytes(qsizetype(qMin<qint64>(file.size(), kMostOfOneFile)), Qt::Uninitialized);
    const qsizetype got = file.read(bytes.data(), bytes.size());
    if (got < 0)
        return std::nullopt;
    bytes.truncate(got);
    return bytes;
}

QByteArray lastLines(const QString &path, int count)
{
    QList<QByteArray> lines;
    forEachLineFromEnd(path, kMostOfOneFile, [&](QByteArrayView line) {
        lines.prepend(line.toByteArray());
        return lines.size() < count;
    });
    return lines.isEmpty() ? QByteArray() : lines.join('\n') + '\n';
}

QByteArray recordsOf(const QString &historyFile, int serial)
{
    const ReadResult read = readUtf8File(historyFile);
    QString records;
    const QString wanted = QString::number(serial);
    for (QStringView line : QStringView(read.text).split(u'\n', Qt::SkipEmptyParts)) {
        const auto fields = line.split(kFieldSeparator);
        if (fields.size() > FieldSerial && fields[FieldSerial] == wanted)
            records += line.toString() + u'\n';
    }
    return records.toUtf8();
}

void addSerial(QList<Entry> &entries, const Sources &sources, int serial)
{
    const QString folder = QStringLiteral("module-%1/").arg(serial);
    entries.append({folder + QStringLiteral("history.txt"),
                    QStringLiteral("the history records of module %1, newest first").arg(serial),
                    recordsOf(sources.historyFile, serial)});
    const QList<Backup> backups = BackupStore(sources.dataFolder + QStringLiteral("/backups")).list(serial);
    bool dumped = false;
    for (qsizetype i = 0; i < backups.size() && i < kBackups; ++i) {
        const Backup &backup = backups[i];
        const std::optional<QByteArray> bytes = fileBytes(backup.path);
        if (!bytes)
            continue;
        const QString name = QFileInfo(backup.path).fileName();
        entries.append({folder + QStringLiteral("backups/") + name,
                        QStringLiteral("a backup of the image %1 the module, %2")
                            .arg(backup.kind == QLatin1String("read") ? QStringLiteral("read from") : QStringLiteral("sent to"),
                                 backup.time.toString(Qt::ISODate)),
                        *bytes});
        if (dumped)
            continue;
        if (const BackupRead read = readBackupFile(backup.path); read.image) {
            entries.append({folder + QStringLiteral("last-dump.txt"),
                            QStringLiteral("the module's EEPROM as its newest backup holds it (%1 %2), as the programmer prints it")
                                .arg(backup.kind, backup.time.toString(Qt::ISODate)),
                            eeprom::dumpText(*read.image).toUtf8()});
            dumped = true;
        }
    }
}

QByteArray manifestOf(const QList<Entry> &entries)
{
    QByteArray text = "What each file of this support bundle holds (name, bytes, what it is):\n";
    for (const Entry &entry : entries)
        text += (entry.name + u'\t' + QString::number(entry.bytes.size()) + u'\t' + entry.what + u'\n').toUtf8();
    return text;
}

// The archive plugin, loaded on the first bundle and kept for the rest of the process.
BundleArchiver *archiver(QString *error)
{
    static QPluginLoader loader;
    QString reason;
    QObject *instance = loader.isLoaded() ? loader.instance()
                                          : loadProgramPlugin(loader, QStringLiteral("halvorix_archive.so"), &reason);
    if (auto *archiver = qobject_cast<BundleArchiver *>(instance))
        return archiver;
    if (error)
        *error = instance ? QStringLiteral("halvorix_archive.so is not the archive plugin.") : reason;
    return nullptr;
}

} // namespace

QString versionAnswer(const QString &programmer, const programmer::ProgrammerCheck &check)
{
    QString text = QStringLiteral("Programmer: %1\n%2\n").arg(programmer, check.text);
    if (check.found())
        text += QStringLiteral("Version: %1\nFirmware: %2\n").arg(check.version, check.firmware);
    return text;
}

QList<Entry> collect(const Sources &sources)
{
    QList<Entry> entries;
    entries.append({QStringLiteral("program.txt"),
                    QStringLiteral("the program's version and build options, the Qt version and the system"), programText()});
    entries.append({QStringLiteral("programmer-version.txt"), QStringLiteral("the programmer's answer to its version query"),
                    sources.programmerVersion.toUtf8()});
    if (const auto settings = fileBytes(sources.settingsFile))
        entries.append({QStringLiteral("settings/") + QFileInfo(sources.settingsFile).fileName(),
                        QStringLiteral("the program's settings file"), *settings});
    for (const QString &path : runlog::runFiles(sources.dataFolder))
        if (const auto run = fileBytes(path))
            entries.append({QStringLiteral("programmer-runs/") + QFileInfo(path).fileName(),
                            QStringLiteral("a programmer run: command line, output, exit status and duration"), *run});
    entries.append({QStringLiteral("verification.log"),
                    QStringLiteral("the verification log's last %1 lines").arg(kVerificationLines),
                    lastLines(sources.dataFolder + QStringLiteral("/verification.log"), kVerificationLines)});
    if (sources.serial)
        addSerial(entries, sources, *sources.serial);
    entries.prepend({QString::fromLatin1(kManifestName), QStringLiteral("this list"), manifestOf(entries)});
    return entries;
}

std::optional<QByteArray> archive(const QList<Entry> &entries, QString *error)
{
    BundleArchiver *writer = archiver(error);
    if (!writer)
        return std::nullopt;
    return writer->targz(entries, QDateTime::currentSecsSinceEpoch(), error);
}

bool save(const QString &path, const QList<Entry> &entries, QString *error)
{
    const std::optional<QByteArray> bytes = archive(entries, error);
    return bytes && writeFileAtomically(path, *bytes, error);
}

} // namespace bundle
