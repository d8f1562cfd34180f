#pragma once
// A run's output and its end on their way to the session: held while an alert waits for its
// answer (the hold check says yes), and delivered in order once it is answered. The session's
// own stop takes them at once.
#include "programmer/TaskWrapper.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class HeldDelivery : public QObject, public TaskController
{
    Q_OBJECT
public:
    struct Receiver {
        std::function<void()> started;
        std::function<void(const QString &chunk)> output;
        std::function<void()> finished;
    };
    explicit HeldDelivery(Receiver receiver, QObject *parent = nullptr);

    void setHoldCheck(std::function<bool()> held) { held_ = std::move(held); }
    bool isHeld() const { return held_ && held_(); }
    // Runs the action with everything that arrives taken at once, what waits first.
    void atOnce(const std::function<void()> &action);

    void processStarted() override { receiver_.started(); }
    void appendOutput(const QString &text) override;
    void processFinished() override;

private:
    bool holding() const { return !atOnce_ && (isHeld() || !chunks_.isEmpty()); }
    void deliver();

    Receiver receiver_;
    std::function<bool()> held_;
    bool atOnce_ = false;
    QStringList chunks_;
    bool finish_ = false;
    QTimer retry_;
};
