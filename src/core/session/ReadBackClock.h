#pragma once
// The re-read after a write: a timer ticks once a second, and ticks are counted while a write
// runs or waits to be read back; the one after kTicksBeforeRead starts the read (a read-back
// that does not end is stopped and judged on what it printed). Read-backs that find no dump are
// tried again until the session's read-back limit.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class ModuleSession;

class ReadBackClock : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTicksBeforeRead = 3;

    void tick();
    void restartCount() { count_ = 0; }
    int countedTicks() const { return count_; }
    // No read-back is wanted any more (the window went back to its start page).
    void stopWaiting();
    // Waits for a read-back without a write (the window wants the module shown again).
    void waitToReadBack();

private:
    friend class ModuleSession;
    friend class SessionRuns;
    explicit ReadBackClock(ModuleSession &session);
    // The write's programming run has ended: its read-backs are tried from now.
    void programmed() { since_.start(); }
    // Read-backs have found no dump for this long since the write (or the wait) began.
    bool waitedPast(int ms) const { return since_.isValid() && since_.elapsed() >= ms; }

    ModuleSession &session_;
    int count_ = 0;
    QTimer ticker_;
    QElapsedTimer since_;
};
