#include "session/HeldDelivery.h"

HeldDelivery::HeldDelivery(Receiver receiver, QObject *parent) : QObject(parent), receiver_(std::move(receiver))
{
    retry_.setInterval(20);
    connect(&retry_, &QTimer::timeout, this, &HeldDelivery::deliver);
}

void HeldDelivery::atOnce(const std::function<void()> &action)
{
    atOnce_ = true;
    deliver();
    action();
    atOnce_ = false;
}

void HeldDelivery::appendOutput(const QString &text)
{
    if (holding()) {
        chunks_.append(text);
        retry_.start();
        return;
    }
    receiver_.output(text);
}

void HeldDelivery::processFinished()
{
    if (holding()) {
        finish_ = true;
        retry_.start();
        return;
    }
    receiver_.finished();
}

void HeldDelivery::deliver()
{
    if (!atOnce_ && isHeld())
        return;
    retry_.stop();
    const QStringList chunks = std::exchange(chunks_, {});
    for (const QString &chunk : chunks)
        receiver_.output(chunk);
    if (std::exchange(finish_, false))
        receiver_.finished();
}
