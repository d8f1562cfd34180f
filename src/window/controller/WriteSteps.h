#pragma once
// The steps every write from the window goes through, whichever control started it (Save, a
// counter reset, the amplifier name, a restore, a backup): the write probe, "Updating Device"
// and the pause, then what the session's write outcome leaves to show.
#include "session/ModuleSession.h"

#include <QString>

class HalvorixAppDelegate;

class WriteSteps
{
public:
    explicit WriteSteps(HalvorixAppDelegate &app) : app_(app) {}

    // Everything a write does in the window before the session sends the image; false when
    // the write probe failed (its alert has been shown).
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
    // The amplifier name and notes a write's history record carries.
    RecordText recordText() const;
    // The history record a write of the session's working image would add now.
    QString load2Record(int ignored) const;
    // The session's working image as the Intel HEX text that programs the module.
    QString load2string(int ignored) const;
    bool writeProbe(const QString &stage);

private:
    HalvorixAppDelegate &app_;
    bool updating_ = false;
};
