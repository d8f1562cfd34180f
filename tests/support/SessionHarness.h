#pragma once
// A module session in a scratch home folder, running against the simulated programmer, with
// everything it signals recorded. No window, no widget: it runs under a plain QCoreApplication.
#include "session/ModuleSession.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class SessionHarness
{
public:
    // Points HOME, the programmer and the simulated module into a fresh scratch folder, seeds
    // the history file there and creates the session on ~/halvorix.hex and ~/halvorix.txt.
    SessionHarness();
    ~SessionHarness();

    ModuleSession &session() { return *session_; }

    // Runs the event loop until the predicate holds or the time is up.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000);
    // Waits for the next runEnded after the ones already recorded.
    bool waitForRunEnd(int timeoutMs = 20000);
    // Reads the module and waits for the read to be judged; true when a dump was accepted.
    bool readModule();

    // What the session signalled, oldest first.
    QList<RunState> states;
    QList<RunEnd> ends;
    QList<QStringList> starts;
    QStringList chunks;
    int imagesRead = 0;
    QStringList records;
    // One word per signal in the order they came: "state", "start", "output", "end", "image".
    QStringList events;

    QString homeFile(const QString &name) const;
    QByteArray readHomeFile(const QString &name) const;
    QByteArray hexFile() const { return readHomeFile(QStringLiteral("halvorix.hex")); }
    QByteArray historyFile() const { return readHomeFile(QStringLiteral("halvorix.txt")); }
    // The history file's first line without its line break.
    QString topRecord() const;

    // The simulated module: its 128 bytes (read from its state file), a fault to play, and the
    // command lines it was given.
    QByteArray moduleBytes() const;
    void setModuleBytes(const QByteArray &bytes) const;
    static void setFault(const QString &fault); // empty: none
    QList<QStringList> programmerCalls() const;
    // The simulator's own answer to a command line, run directly with the current environment.
    static QByteArray simulatorOutput(const QStringList &arguments);

    // True while this process has a child process that has not been reaped: a run's child
    // that has ended and whose end Qt has taken in is no longer listed.
    static bool hasChildProcess();

    QTemporaryDir home;

private:
    std::unique_ptr<ModuleSession> session_;
};

// The image the simulator's factory module holds, as a read gives it (cells 0x80 on are 0).
EepromImage imageOf(const QByteArray &moduleBytes);
