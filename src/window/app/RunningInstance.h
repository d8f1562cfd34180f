#pragma once
// One program at a time: the running one listens on a local socket named after its lock file,
// and a second start asks it to bring its window forward instead of starting a window of its own.
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

class QWidget;

// The socket's name for a lock file: the same path always gives the same name.
QString instanceServerName(const QString &lockPath);

class InstanceServer : public QObject
{
    Q_OBJECT
public:
    // Listens for a second start; the window is raised when one asks.
    InstanceServer(QWidget *window, const QString &lockPath);
    ~InstanceServer() override;
    bool isListening() const;

signals:
    void raised();

private:
    void answer();
    void raiseWindow();
    QWidget *window_;
    int listening_ = -1; // the listening socket
    QByteArray path_;    // its file, removed when the server goes
    QSet<int> peers_;    // second starts not yet answered
};

// A second start: asks the program holding the lock to raise its window. True when it did so
// within the time.
bool raiseRunningInstance(const QString &lockPath, int timeoutMs = 2000);
