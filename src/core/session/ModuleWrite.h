#pragma once
// One write to the module from its checks to its read-back, whichever road it came by (Save, a
// counter reset, the amplifier name, a history record restored, a backup or a hex file written
// back, the command-line tool's writes): the hex file is probed, the front end's questions are
// asked, the session sends the request (reading the module first when it must) and reads the
// module back, and the write ends in one WriteResult.
#include "session/ModuleSession.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// How a write ended: what the window shows and the tool maps to its exit status.
struct WriteResult {
    enum Kind {
        Verified,          // written and read back as sent
        VerifyFailed,      // read back holding other values (check->differences)
        NotVerified,       // programmed, never confirmed by a read-back (check->reason)
        ProgrammingFailed, // the programmer failed the write or did not answer (check->reason)
        NotSent,           // nothing was sent: sent.result says why
        ProbeFailed,       // the hex file could not be written and read back (probeCause): nothing was sent
        Cancelled,         // the front end's question said not to write: nothing was sent
    };
    Kind kind = NotSent;
    WriteOutcome sent;               // what the write did before its programming run
    std::optional<WriteCheck> check; // once programmed: the read-back's verdict
    std::optional<RunEnd> lastRun;   // the last run of the write (the read first, the write, its read-back)
    QString probeCause;              // ProbeFailed: why, in the system's words when it knows
    std::optional<QString> tubeTypesProblem; // the write's tube types could not be kept beside the log
    bool nothingSent() const { return kind == NotSent || kind == ProbeFailed || kind == Cancelled; }
};

// The front end's part: its questions, asked at their steps. Any left unset is not asked.
struct WriteQuestions {
    // What would be sent, before anything is written: false writes nothing (Cancelled). A request
    // it would refuse is refused first, without asking.
    std::function<bool(const PreparedWrite &prepared)> confirm;
    // The hex file is writable: the last step before the request is sent (the window asks
    // about the history here, choosing whether text keeps a record, and says it is writing).
    // False writes nothing (Cancelled).
    std::function<bool(RecordText &text)> beforeSending;
};

class ModuleWrite : public QObject
{
    Q_OBJECT
public:
    // A write of the request through the session; it starts when start() is called and ends
    // with finished, once. It belongs to the session.
    ModuleWrite(ModuleSession &session, WriteRequest request, WriteQuestions questions = {});

    void start();
    const std::optional<WriteResult> &result() const { return result_; }

signals:
    // The module is read first (the last write was not read back); the write follows.
    void readingFirst();
    // The request went to the session: the programming run started, or nothing was sent.
    void sent(const WriteOutcome &outcome);
    void finished(const WriteResult &result);

private:
    void send();
    void takeSent(const WriteOutcome &outcome);
    void finish(WriteResult::Kind kind);

    ModuleSession &session_;
    WriteRequest request_;
    WriteQuestions questions_;
    WriteResult progress_;
    std::optional<WriteResult> result_;
    QMetaObject::Connection begun_;
    QMetaObject::Connection checked_;
    QMetaObject::Connection ends_;
};
