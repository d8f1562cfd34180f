#include "session/BackupsAndLog.h"

#include "base/Diagnostics.h"
#include "history/HistoryRecord.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

QString BackupsAndLog::dataFolder() const
{
    if (!dataFolder_.isEmpty())
        return dataFolder_;
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Halvorix");
}

void BackupsAndLog::storeBackup(const EepromImage &image, const QString &kind)
{
    const BackupStore store = backups();
    if (kind == QLatin1String("read") && lastBackup_.holds(image, store)) {
        backupProblemSaid_ = false;
        return;
    }
    const BackupSaved saved = store.store(image, kind, QDateTime::currentDateTimeUtc());
    lastBackup_.remember(saved, image);
    if (saved.result != BackupSaved::Failed) {
        backupProblemSaid_ = false;
        return;
    }
    if (std::exchange(backupProblemSaid_, true))
        return;
    logInfo(lcSession(), QStringLiteral("Backup: %1\n").arg(saved.error));
    emit backupProblem(saved.error);
}

void BackupsAndLog::beginCheck(int serial, const QString &what, const QString &recordLine)
{
    if (checkPending())
        finishCheck(WriteCheck::NotVerified, QStringLiteral("another write followed before the read-back"));
    WriteCheck check;
    check.writtenAt = QDateTime::currentDateTimeUtc();
    check.serial = serial;
    check.what = what;
    check.recordTime = recordLine.left(kShownTimeLength);
    check.checkedAt = check.writtenAt;
    lastCheck_ = check;
    // A pending line first: a write that never gets its outcome (power cut, kill -9) is found
    // by the next start as a record whose last line is still pending.
    appendToLog(*lastCheck_);
    emit writeChecked(*lastCheck_);
}

void BackupsAndLog::finishCheck(WriteCheck::Result result, const QString &reason, const Differences &differences)
{
    lastCheck_->result = result;
    lastCheck_->checkedAt = QDateTime::currentDateTimeUtc();
    lastCheck_->reason = reason;
    lastCheck_->differences = differences;
    appendToLog(*lastCheck_);
    emit writeChecked(*lastCheck_);
}

void BackupsAndLog::endPendingCheck(const QString &reason)
{
    if (!checkPending())
        return;
    lastCheck_->result = WriteCheck::NotVerified;
    lastCheck_->checkedAt = QDateTime::currentDateTimeUtc();
    lastCheck_->reason = reason;
    appendToLog(*lastCheck_);
}

void BackupsAndLog::appendToLog(const WriteCheck &check)
{
    QString error;
    if (!QDir().mkpath(dataFolder()))
        error = QStringLiteral("the folder %1 cannot be created").arg(dataFolder());
    if (error.isEmpty() && !verificationlog::append(verificationLogPath(), check, &error) && error.isEmpty())
        error = QStringLiteral("Unknown error");
    if (!error.isEmpty()) {
        const QString text = QStringLiteral("the verification log %1 cannot be written: %2").arg(verificationLogPath(), error);
        logInfo(lcSession(), QStringLiteral("Verify: %1\n").arg(text));
        emit logProblem(text);
    }
}

void BackupsAndLog::reportUnfinishedWrite(int serial)
{
    // Left by a program that ended before its read-back.
    std::optional<WriteCheck> left = logIndex_.unfinished(verificationLogPath(), serial);
    if (!left || (lastCheck_ && lastCheck_->recordTime == left->recordTime && lastCheck_->serial == serial))
        return;
    left->result = WriteCheck::NotVerified;
    left->checkedAt = QDateTime::currentDateTimeUtc();
    left->reason = QStringLiteral("the last write (record of %1) was not verified: the program ended before its read-back")
                       .arg(left->recordTime);
    appendToLog(*left);
    emit unfinishedWriteFound(*left);
}
