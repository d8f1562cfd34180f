#pragma once
// The one time limit of a command, counted from its start: the module's runs, the file work
// between them and the read-back after a write all share it. A programming run is never cut by
// it (the write's own time limit ends a programmer that does not answer).
#include <QDeadlineTimer>
#include <QString>

class CommandDeadline
{
public:
    // No limit when limitMs is negative.
    explicit CommandDeadline(int limitMs)
        : limitMs_(limitMs), timer_(limitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(limitMs))
    {
    }
    bool expired() const { return timer_.hasExpired(); }
    bool limited() const { return !timer_.isForever(); }
    // Milliseconds left, 0 when expired; -1 without a limit.
    qint64 remainingMs() const { return timer_.remainingTime(); }
    // "2 s", "0.5 s": the limit as the tool's messages give it.
    QString limitText() const { return QString::number(limitMs_ / 1000.0, 'g', 4) + QStringLiteral(" s"); }

private:
    int limitMs_;
    QDeadlineTimer timer_;
};
