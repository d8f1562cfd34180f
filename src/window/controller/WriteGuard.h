#pragma once
// What the window does with a request to stop, close or quit while the programmer writes the
// module: the write is never cut part-way. Stop (and the run toggle) is answered beside the busy
// indicator's Stop button; closing the window and Quit ask, and by default the program quits by
// itself once the write has been programmed and read back (or has failed, or reached its time
// limit). A termination signal (SIGTERM, SIGINT, SIGHUP) quits the same way, without asking, and
// says so beside Stop.
#include <QObject>
#include <QString>
#include <functional>

class TerminationSignals;
struct PageContext;

class WriteGuard : public QObject
{
    Q_OBJECT
public:
    // quit is the rest of the quit path (edits the module did not take are asked about), quitNow
    // ends the program.
    WriteGuard(PageContext &context, std::function<bool()> quit, std::function<void()> quitNow, QObject *parent);

    // True when no write is in progress. Otherwise asks whether to quit once the write is done
    // (the default) and answers false: the quit, if chosen, then comes by itself.
    bool mayQuitNow();
    // A quit waits for the write in progress.
    bool quitWaiting() const { return quitWaiting_; }

    // The program quits on each signal the handlers take: at once, or once a write in progress
    // has been read back (said beside Stop and on standard error).
    void quitOnSignals(TerminationSignals &terminations);
    void quitOnSignal(int signal);

signals:
    // What to say beside the busy indicator's Stop.
    void noteGiven(const QString &text);

private:
    // Shows the note beside Stop that the program quits after the write.
    void waitToQuit(const QString &note);

    PageContext &context_;
    std::function<bool()> quit_;
    std::function<void()> quitNow_;
    bool quitWaiting_ = false;
    QString waitingNote_; // what the note says while the quit waits
};
