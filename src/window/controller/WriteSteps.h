#pragma once
// The window's side of every write, whichever control started it (Save, a counter reset, the
// amplifier name, a restore, a backup): the core's ModuleWrite runs it; here are the questions
// it asks (the confirmation, when the control has one, and the question when the history cannot
// take the record: a history file gone since start-up is made again first), "Updating Device"
// and the pause, and what its result leaves to show.
#include "controller/PageContext.h"
#include "session/ModuleSession.h"

#include <QObject>
#include <QString>
#include <functional>

struct WriteResult;

class WriteSteps : public QObject
{
    Q_OBJECT
public:
    explicit WriteSteps(PageContext &context) : context_(context) {}

    // Runs the request as one ModuleWrite; confirm, when given, is asked once the request has
    // passed its checks, and whenSending runs once every question has said to write. False when
    // nothing was sent and nothing is on its way (refused, cancelled, a failed probe); the alert
    // has been shown.
    bool send(const WriteRequest &request, std::function<bool(const PreparedWrite &)> confirm = {},
              std::function<void()> whenSending = {});
    // True from a begun update until its finish: a run the write stops on its way ends then.
    bool updating() const { return updating_; }
    // Sends the module's image as it is, with the notes in its history record.
    void sendImageAsIs(const QString &notes);
    // What the session knows the module holds: what a question about a write compares with.
    EepromImage moduleImage() const;
    // The amplifier name and notes a write's history record carries, and whether the begun
    // update adds a record at all.
    RecordText recordText() const;
    // The session's working image as the Intel HEX text that programs the module.
    QString load2string(int ignored) const;

signals:
    // The write is about to be sent: what the window says now is painted before the pause.
    void updateBegun();
    // A hint about the write for the hint line.
    void hintGiven(const QString &text);
    // The module was written: the history holds the write's record.
    void written();
    // The read a write made first called the write off: the window shows it as the read it was.
    void readFirstShown(const RunEnd &end);

private:
    // Before the write is sent: the history's question, "Updating Device" and the pause; false
    // when nothing is to be written.
    bool beginUpdate();
    // Once the programming run started, or nothing was sent: the hex file's and the history's
    // problems, and the listing.
    void finishUpdate(const WriteOutcome &outcome);
    void showResult(const WriteResult &result);
    // The write probe's lines in the log (the probe is the write's first step).
    void logProbe();
    // Before anything is sent: whether the history can take the record, and when it cannot,
    // the technician's choice. False: nothing is to be written.
    bool decideRecord();
    // The question before a write whose record the history cannot take: true writes without it.
    bool askToWriteWithoutRecord(const QString &error) const;

    PageContext &context_;
    bool updating_ = false;
    bool withRecord_ = true; // false: the begun update was chosen to be written without a record
};
