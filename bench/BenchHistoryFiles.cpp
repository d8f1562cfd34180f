#include "BenchHistoryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <map>

const QString &bigFileFolder()
{
    // Runs once, on the first call. Qt can name the fallback folder only while an application
    // object exists, so that object must come first.
    static QTemporaryDir dir([] {
        const QString temp = QDir::tempPath();
        const QStorageInfo storage(temp);
        const bool fits = storage.bytesAvailable() > qint64(4) * 1024 * 1024 * 1024;
        const bool inMemory = storage.fileSystemType() == "tmpfs" || storage.fileSystemType() == "ramfs";
        const QString base = fits && !inMemory ? temp : QCoreApplication::applicationDirPath();
        return base + QStringLiteral("/halvorix-bench-XXXXXX");
    }());
    if (!dir.isValid())
        qFatal("cannot make a folder for the big history files");
    static const QString path = dir.path();
    return path;
}

QByteArray recordsBlock(int count)
{
    QByteArray block;
    for (int n = 0; n < count; ++n)
        block += QStringLiteral("2026-%1-%2 10:%3:00 +0000|%4|3|Amp %5|Notes for réglage %6|120|120|120|120|100|"
                                "100|100|100|40|400|2|100|1234|666|1|0|2|0|0\n")
                     .arg(n % 12 + 1, 2, 10, QLatin1Char('0'))
                     .arg(n % 28 + 1, 2, 10, QLatin1Char('0'))
                     .arg(n % 60, 2, 10, QLatin1Char('0'))
                     .arg(10000 + n % 5000)
                     .arg(n % 97)
                     .arg(n)
                     .toUtf8();
    return block;
}

QString writeHistory(const QString &name, qint64 bytes, int records)
{
    const QString path = bigFileFolder() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // A positive record count decides alone; `bytes` is then ignored.
    if (records > 0) {
        file.write(recordsBlock(records));
    } else {
        // Varied records; the block repeats below its first 60,000 lines.
        static const QByteArray block = recordsBlock(60'000);
        // Whole lines, ending at the first line end past `bytes`.
        while (file.size() < bytes) {
            // The search for a line end cannot fail, because the block's last byte is one. With
            // 100 bytes left, the block's first line, 123 bytes long, is written whole.
            const qint64 left = bytes - file.size();
            file.write(left >= block.size() ? block : block.left(block.indexOf('\n', left) + 1));
        }
    }
    if (!file.flush())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString bigHistory(int mb)
{
    static std::map<int, QString> made;
    if (auto found = made.find(mb); found != made.end())
        return found->second;
    // Widened before multiplying, since 2048 MB would overflow an int.
    return made[mb] = writeHistory(QStringLiteral("history-%1mb.txt").arg(mb), qint64(mb) * 1024 * 1024);
}

QString oneRecordHistory()
{
    static const QString path = writeHistory(QStringLiteral("one.txt"), 0, 1);
    return path;
}

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A field given with or without its colon works: the extra character skipped is the colon or
    // the tab after it, and trimming removes the padding before the number.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

std::optional<double> peakGrowthMb(const std::function<bool()> &call)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return std::nullopt;
    // Writing 5 sets the peak back to the current resident size. QFile buffers the byte, so the
    // file must be closed before the call for the reset to count.
    clear.close();
    const qint64 before = statusKb("VmRSS:");
    if (!call())
        return std::nullopt;
    return double(statusKb("VmHWM:") - before) / 1024;
}

QString homeWithLog(int mb)
{
    const QString home = bigFileFolder() + QStringLiteral("/home-log-%1mb").arg(mb);
    const QString data = home + QStringLiteral("/.local/share/Halvorix");
    QDir().mkpath(home + QStringLiteral("/.config"));
    QDir().mkpath(data);
    const QString history = home + QStringLiteral("/halvorix.txt");
    if (!QFileInfo::exists(history))
        QFile::copy(oneRecordHistory(), history);
    const QString log = data + QStringLiteral("/verification.log");
    const qint64 wanted = qint64(mb) << 20;
    if (mb == 0) {
        QFile::remove(log);
    } else if (QFileInfo(log).size() < wanted) {
        // A missing log has size 0, so it is written here too; a short one is started afresh.
        QFile file(log);
        const QByteArray line("2026-12-23T14:03:27Z\t12345\t2026-12-23 14:03:27\tSettings\tverified\t\n");
        // Whole lines only: 15,887 lines of 66 bytes, just under 1 MiB. A 200 MB log therefore
        // takes 201 pieces and ends slightly over the wanted size.
        const QByteArray piece = line.repeated(int((1 << 20) / line.size()));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            while (file.size() < wanted && file.write(piece) == piece.size()) {}
    }
    return home;
}
