#pragma once
// The steps every write from the window goes through, whichever control started it (Save, a
// counter reset, the amplifier name, a restore, a backup): the write probe, the question when
// the history cannot take the record (a history file gone since start-up is made again first),
// "Updating Device" and the pause, then what the session's write outcome leaves to show.
#include "controller/PageContext.h"
#include "session/ModuleSession.h"

#include <QObject>
#include <QString>

class WriteSteps : public QObject
{
    Q_OBJECT
public:
    explicit WriteSteps(PageContext &context) : context_(context) {}

    // Everything a write does in the window before the session sends the image; false when
    // the write probe failed (its alert has been shown) or the history cannot take the write's
    // record and the technician chose not to write without one.
    bool beginUpdate();
    // After the session's write: the hex file's and the history's problems, and the listing.
    void finishUpdate(const WriteOutcome &outcome);
    // True from a begun update until its finish: a run the write stops on its way ends then.
    bool updating() const { return updating_; }
    // Sends the module's image as it is, with the notes in its history record.
    void sendImageAsIs(const QString &notes);
    // The module as last read (the session's working image before any read): what a write of
    // no new settings sends, and what a Save stores its settings over.
    EepromImage moduleImage() const;
    // The amplifier name and notes a write's history record carries, and whether the begun
    // update adds a record at all.
    RecordText recordText() const;
    // The history record a write of the session's working image would add now.
    QString load2Record(int ignored) const;
    // The session's working image as the Intel HEX text that programs the module.
    QString load2string(int ignored) const;
    bool writeProbe(const QString &stage);

signals:
    // The write is about to be sent: what the window says now is painted before the pause.
    void updateBegun();
    // A hint about the write for the hint line.
    void hintGiven(const QString &text);
    // The module was written: the history holds the write's record.
    void written();

private:
    // Before anything is sent: whether the history can take the record, and when it cannot,
    // the technician's choice. False: nothing is to be written.
    bool decideRecord();
    // The question before a write whose record the history cannot take: true writes without it.
    bool askToWriteWithoutRecord(const QString &error) const;

    PageContext &context_;
    bool updating_ = false;
    bool withRecord_ = true; // false: the begun update was chosen to be written without a record
    QMetaObject::Connection readFirst_; // waits for a write that reads the module first
};
