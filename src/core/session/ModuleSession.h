#pragma once
// The module as this program knows it: the files a write goes through and, one concern each
// beside them, the module's runs and their judgement (SessionRuns), the re-read after a write
// (ReadBackClock), the write path (WritePath), what the module holds (ModuleKnowledge), the
// backups and the verification log (BackupsAndLog) and the history (SessionHistory). The window
// and the command-line tool both drive the module through one session, each write as one
// ModuleWrite; neither keeps any of this state of its own.
#include "eeprom/EepromImage.h"
#include "eeprom/FieldMap.h"
#include "history/HistoryFile.h"
#include "history/HistoryListing.h"
#include "programmer/ProgrammerQueue.h"
#include "programmer/ProgrammerSetting.h"
#include "session/BackupsAndLog.h"
#include "session/ModuleKnowledge.h"
#include "session/ReadBackClock.h"
#include "session/RunLimits.h"
#include "session/SessionRuns.h"
#include "session/SessionHistory.h"
#include "session/Verification.h"
#include "session/WritePath.h"
#include "session/WriteChecks.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The files a write goes through.
struct SessionFiles {
    QString hexFile;     // the Intel HEX text the programmer programs from
    QString historyFile; // one record per write, newest first
    // ~/halvorix.hex and ~/halvorix.txt
    static SessionFiles inHome();
};

class ModuleSession : public QObject
{
    Q_OBJECT
public:
    explicit ModuleSession(SessionFiles files = SessionFiles::inHome(), QObject *parent = nullptr);
    ~ModuleSession() override;

    const SessionFiles &files() const { return files_; }
    void setFiles(SessionFiles files) { files_ = std::move(files); }
    // The programmer each run starts (the simulator started on, else HALVORIX_PK2CMD, else the
    // chosen one, else the installed one) and how long a run may take.
    programmer::ProgrammerPick &programmerPick() { return programmerPick_; }
    const programmer::ProgrammerPick &programmerPick() const { return programmerPick_; }
    RunLimits &runLimits() { return limits_; }

    // Every run of the programmer goes through this queue, one at a time: the module's runs
    // and the version queries the window and the tool ask for.
    ProgrammerQueue &programmerQueue() { return queue_; }
    // The module's runs: read, a reading command, stop; their state, output and ends.
    SessionRuns &runs() { return runs_; }
    const SessionRuns &runs() const { return runs_; }
    // The re-read a few seconds after a write.
    ReadBackClock &readBack() { return readBack_; }
    const ReadBackClock &readBack() const { return readBack_; }

    // What the session knows the module holds, the backups and the verification log, the history.
    const ModuleKnowledge &knowledge() const { return knowledge_; }
    BackupsAndLog &backupsAndLog() { return backupsAndLog_; }
    const BackupsAndLog &backupsAndLog() const { return backupsAndLog_; }
    const SessionHistory &history() const { return history_; }
    // Takes an image as the working image and the module at hand, as if it had been read.
    void loadImage(const EepromImage &image);
    // The module is gone (disconnected, or a read gave no data); emits moduleChanged.
    void forgetModule();

    // --- writes. Every road to the module goes through the write path (a ModuleWrite runs one
    // write to its end through it).
    WritePath &writePath() { return writePath_; }
    // A write has started and its outcome is not known yet (programming or waiting for its read-back).
    bool writeInProgress() const { return runs_.isProgramming() || backupsAndLog_.checkPending(); }
    // Runs the action once no write is in progress: at once, or after the write's programming
    // run and its read-back (a request to quit waits for them).
    void afterWrite(std::function<void()> action);

    // Writes the probe text as the whole hex file and reads it back: true when identical;
    // otherwise cause, when given, says why in the system's words when it knows.
    bool probeHexFile(const QString &probeText, QString *cause = nullptr) const;

signals:
    void imageRead();
    // hasModule() changed to no; a dump taken says yes by imageRead.
    void moduleChanged();
    void logMessage(const QString &text);

private:
    friend class SessionRuns;
    friend class ReadBackClock;
    friend class WritePath;
    void runAfterWrite();

    SessionFiles files_;
    programmer::ProgrammerPick programmerPick_;
    RunLimits limits_;
    ProgrammerQueue queue_; // before the runs: a run still in progress ends with the queue
    SessionRuns runs_;
    ReadBackClock readBack_;

    QList<std::function<void()>> afterWrite_;

    ModuleKnowledge knowledge_;
    BackupsAndLog backupsAndLog_;
    SessionHistory history_;
    WritePath writePath_;
};
