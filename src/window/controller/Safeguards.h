#pragma once
// The window's side of write verification and backups: the verification indicator beside the
// status line, the notices of a backup or a log line not kept, the alert for a write the module did not take, the marks on history records
// whose write failed or was not verified, the Backups window, and the confirmation that every
// restore asks before it writes.
#include "session/Backups.h"
#include "session/Verification.h"
#include "session/WriteChecks.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class BackupsWindow;
class HistoryMarkDelegate;
class HistoryPage;
class QLabel;
class UnsentEdits;
class WriteSteps;
struct PageContext;
struct SimulatedImage;

class Safeguards : public QObject
{
    Q_OBJECT
public:
    // The marks are on the history page's list; writes go through the write steps after the
    // unsent edits are asked about; startOnImage opens a backup on the simulated module.
    using StartOnImage = std::function<bool(const SimulatedImage &started)>;
    Safeguards(PageContext &context, HistoryPage &history, WriteSteps &writes, UnsentEdits &edits,
               StartOnImage startOnImage, QObject *parent);
    ~Safeguards() override;

    // Writes the record's settings over what the module holds, checked as Save checks them,
    // once what it would change was shown and confirmed (then showRestored puts them in the
    // draft); false when it was refused or cancelled (nothing sent).
    bool restoreRecord(const QStringList &fields, const std::function<void()> &showRestored);
    // Reads the backup strictly, asks as a restore does, and writes it through the ordinary
    // write path; false when it was refused or cancelled (nothing sent). The module keeps its
    // running counters unless they are to go back to the backup's.
    bool restoreBackup(const QString &path, CounterRule counters = CounterRule::KeepModule);
    // The same for any Intel HEX file of the module; the module keeps its counters.
    bool programHexFile(const QString &path);
    // Opens (or raises) the Backups window.
    BackupsWindow *showBackups();

    QLabel *verifyLabel() const { return verifyLabel_; }
    QLabel *backupLabel() const { return backupLabel_; }
    QLabel *logLabel() const { return logLabel_; }
    // The mark the history list shows on a row: empty when the record's write was verified or
    // is not in the verification log.
    QString markFor(int row) const;

signals:
    // An image file was sent to the module: the device page shows what the session holds.
    void imageWritten();

private:
    void showCheck(const WriteCheck &check);
    // read: the file as read strictly; source names it in the question, notes in the record.
    bool writeImageFile(const BackupRead &read, const QString &source, const QString &notes, CounterRule counters);
    void reloadMarks();
    // Shows what restoring the record would change (toSend: as it would go) and asks.
    bool confirmRecordRestore(const QStringList &fields, const EepromImage &toSend);
    // Asks before an image is written to the module; names both serials when they differ.
    // unwritten: what else the source holds that is not written, a line each below the changes.
    bool confirmWrite(const QString &source, int sourceSerial, const EepromImage &toSend,
                      const QStringList &unwritten = {});

    PageContext &context_;
    HistoryPage &history_;
    WriteSteps &writes_;
    UnsentEdits &edits_;
    StartOnImage startOnImage_;
    QLabel *verifyLabel_;
    QLabel *backupLabel_;
    QLabel *logLabel_;
    HistoryMarkDelegate *marks_ = nullptr; // made with the history list
    QHash<QString, WriteCheck::Result> outcomes_;
    QPointer<BackupsWindow> backupsWindow_;
};
