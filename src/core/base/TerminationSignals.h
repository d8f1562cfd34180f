#pragma once
// SIGTERM, SIGINT and SIGHUP taken on the main loop instead of ending the program at once: the
// handler only writes the signal's number into a pipe, and a QSocketNotifier delivers it as
// received(). What to do (quit now, or after the write in progress) is the receiver's choice.
#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers; one instance per process.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    static const char *name(int signal); // "SIGTERM", "SIGINT", "SIGHUP"
    // The first of them received while the handlers are installed, 0 for none: set by the
    // handler itself, so it is known before the main loop has delivered received().
    static int firstReceived();

signals:
    void received(int signal);

private:
    void readPipe();
    QSocketNotifier *notifier_ = nullptr;
};
