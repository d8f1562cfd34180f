#pragma once
// What the window does with a request to stop, close or quit while the programmer writes the
// module: the write is never cut part-way. Stop (and the run toggle) is answered beside the busy
// indicator's Stop button; closing the window and Quit ask, and by default the program quits by
// itself once the write has been programmed and read back (or has failed, or reached its time
// limit).
#include <QObject>

class HalvorixAppDelegate;

class WriteGuard : public QObject
{
    Q_OBJECT
public:
    // A child of the controller.
    explicit WriteGuard(HalvorixAppDelegate &app);

    // True when no write is in progress. Otherwise asks whether to quit once the write is done
    // (the default) and answers false: the quit, if chosen, then comes by itself.
    bool mayQuitNow();
    // A quit waits for the write in progress.
    bool quitWaiting() const { return quitWaiting_; }

private:
    HalvorixAppDelegate &app_;
    bool quitWaiting_ = false;
};
