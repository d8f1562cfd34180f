#include "app/RunningInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace {
constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";
} // namespace

QString instanceServerName(const QString &lockPath)
{
    const QByteArray hash = QCryptographicHash::hash(lockPath.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("halvorix-%1").arg(QLatin1StringView(hash));
}

InstanceServer::InstanceServer(QWidget *window, const QString &lockPath)
    : QObject(window), window_(window), server_(new QLocalServer(this))
{
    const QString name = instanceServerName(lockPath);
    // The lock is ours, so a socket left by a program that ended without closing it is stale.
    QLocalServer::removeServer(name);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(name);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::answer);
}

bool InstanceServer::isListening() const
{
    return server_->isListening();
}

void InstanceServer::answer()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() != kRaise)
                return socket->disconnectFromServer();
            window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window_->show();
            window_->raise();
            window_->activateWindow();
            socket->write(kRaised);
            socket->flush();
            emit raised();
        });
    }
}

bool raiseRunningInstance(const QString &lockPath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(instanceServerName(lockPath));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.readLine() == kRaised;
}
