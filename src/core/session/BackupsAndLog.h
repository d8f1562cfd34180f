#pragma once
// The backups of every image read and sent, and the verification log of every write's outcome:
// the last write's check from its start (Pending) to its read-back. Only the session adds to them.
#include "eeprom/EepromImage.h"
#include "session/Backups.h"
#include "session/Verification.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class BackupsAndLog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The folder of the backups and the verification log: <data>/Halvorix unless set.
    QString dataFolder() const;
    void setDataFolder(const QString &folder) { dataFolder_ = folder; }
    BackupStore backups() const { return BackupStore(dataFolder() + QStringLiteral("/backups")); }
    QString verificationLogPath() const { return dataFolder() + QStringLiteral("/verification.log"); }
    // The last logged outcome of each of these records (keys by verificationlog::recordKey), from
    // the index of the log: an unchanged log is not read again.
    QHash<QString, WriteCheck::Result> loggedOutcomes(const QStringList &keys) const
    {
        return logIndex_.outcomesOf(verificationLogPath(), keys);
    }
    // The last write's outcome: Pending from its programming run until its read-back.
    const std::optional<WriteCheck> &lastCheck() const { return lastCheck_; }
    bool checkPending() const { return lastCheck_ && lastCheck_->result == WriteCheck::Pending; }

signals:
    // A write's check began (Pending) or ended.
    void writeChecked(const WriteCheck &check);
    // A backup could not be written: said once, until a backup is written again.
    void backupProblem(const QString &text);
    // A write's line could not be added to the verification log: after a restart its outcome
    // would no longer be marked. Said for each line lost.
    void logProblem(const QString &text);
    // The module just read had a write whose outcome never came (the program ended before its
    // read-back); now logged as not verified.
    void unfinishedWriteFound(const WriteCheck &check);

private:
    friend class ModuleSession;
    friend class WritePath;
    friend class ReadBackClock;
    friend class SessionRuns;

    // A backup that cannot be written never stops the read or the write it belongs to.
    void storeBackup(const EepromImage &image, const QString &kind);
    // A pending line for the write of this serial, before its programming run.
    void beginCheck(int serial, const QString &what, const QString &recordLine);
    void finishCheck(WriteCheck::Result result, const QString &reason, const Differences &differences = {});
    // Logs a check still pending as not verified, telling nobody: the session is ending.
    void endPendingCheck(const QString &reason);
    // A write of this serial whose outcome never reached the log: said once, logged as not verified.
    void reportUnfinishedWrite(int serial);
    void appendToLog(const WriteCheck &check);

    QString dataFolder_;
    std::optional<WriteCheck> lastCheck_;
    mutable verificationlog::Index logIndex_;
    bool backupProblemSaid_ = false;
    LastBackup lastBackup_;
};
