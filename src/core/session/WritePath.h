#pragma once
// The one way to the module: a request checked as Save checks it (a refused one sends nothing),
// put into the hex file, its record into the history and a backup of it kept, then programmed;
// the session reads the module back a few seconds after it. While what the module holds is not
// known, the module is read first and the request's change applied to what it holds.
#include "eeprom/EepromImage.h"
#include "history/HistoryFile.h"
#include "session/SessionHistory.h"
#include "session/Verification.h"
#include "session/WriteChecks.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class ModuleSession;

// One write on its way to the module, whichever road it came by (session/WriteRequests.h builds them).
struct WriteRequest {
    RecordText text;
    WriteChecks checks;
    // The change the write makes to what the module holds (a counter cleared, settings stored, a
    // backup written back): applied to the module as the session knows it when the write is sent.
    std::function<EepromImage(const EepromImage &module)> change;
    bool keepsTubeTypes = false; // the checks' tube types are kept for the module's service report
};

// What a request would send, before it is sent: for a person to see and decide on.
struct PreparedWrite {
    EepromImage image;    // as it goes to the module: counters by the rule, bias copies from the settings
    ImageVerdict verdict; // refused unless ok()
    Differences changes;  // the module as last read -> image
};

// What a write did before its programming run.
struct WriteOutcome {
    enum Result {
        Started,       // the programming run is under way
        Refused,       // a check refused the image: nothing was written or sent
        RunInProgress, // a run was in progress: it was stopped, nothing was programmed
        HexFileFailed, // the hex file could not be written: nothing was programmed
        RecordFailed,  // the history record could not be added (record says why): nothing was programmed
        Abandoned,     // a termination signal came before the programmer was started: nothing was written
        ReadingFirst,  // the module is read first (the last write was not read back); writeBegun
                       // gives this write's own outcome once the read has ended
        ReadFailed,    // the read before writing gave no usable dump: nothing was sent
    };
    Result result = Started;
    QString hexError;     // the reason when the hex file could not be written
    int signal = 0;       // Abandoned: the signal received
    ImageVerdict refusal; // Refused: the checks that failed
    InsertOutcome record; // whether the history record was added; NotAsked when written without one
    QString recordLine;   // the record that was formed
    // After a read before writing: what the module held other than the last write sent
    // (empty when it held that), or why the read failed.
    QString readFirst;
};

class WritePath : public QObject
{
    Q_OBJECT
public:
    // What the request would send, for a person to confirm.
    PreparedWrite prepareWrite(const WriteRequest &request) const;
    WriteOutcome write(const WriteRequest &request);
    // A request its checks refused (verdict), logged as write() logs a refusal: nothing is sent.
    WriteOutcome refuse(const WriteRequest &request, const ImageVerdict &verdict);

signals:
    // A write that read the module first has been sent (or refused): its own outcome.
    void writeBegun(const WriteOutcome &outcome);

private:
    friend class ModuleSession;
    friend class SessionRuns;
    explicit WritePath(ModuleSession &session);
    // The read a write made first has ended: the write goes on (or says why not) from the event loop.
    void readFirstEnded(bool readOk, const QString &says);
    void writeAfterReading(bool readOk, const QString &says);
    WriteOutcome send(const RecordText &text);

    ModuleSession &session_;
    std::optional<WriteRequest> pending_; // waits for the read before writing
};
