#include "session/ModuleSession.h"

#include "base/WriteProbe.h"

#include <QDir>
#include <QTimer>

SessionFiles SessionFiles::inHome()
{
    const QString home = QDir::homePath();
    return {home + QStringLiteral("/halvorix.hex"), home + QStringLiteral("/halvorix.txt")};
}

ModuleSession::ModuleSession(SessionFiles files, QObject *parent)
    : QObject(parent), files_(std::move(files)), runs_(*this), readBack_(*this),
      history_([this] { return files_.historyFile; }), writePath_(*this)
{
    // A write's outcome known at last lets what waited for it run.
    connect(&backupsAndLog_, &BackupsAndLog::writeChecked, this, [this](const WriteCheck &check) {
        if (check.result != WriteCheck::Pending && !afterWrite_.isEmpty())
            QTimer::singleShot(0, this, &ModuleSession::runAfterWrite);
    });
}

ModuleSession::~ModuleSession()
{
    // A write that was never read back is logged as such; nobody is told any more.
    backupsAndLog_.endPendingCheck(QStringLiteral("the program ended before the read-back"));
    // A run still in progress ends with the queue, without reporting to a half-destroyed session.
}

void ModuleSession::loadImage(const EepromImage &image)
{
    knowledge_.image_ = image;
    knowledge_.lastRead_ = image;
    knowledge_.holds_ = ModuleHolds::AsRead;
    if (!knowledge_.hasModule_) {
        knowledge_.hasModule_ = true;
        emit moduleChanged();
    }
}

void ModuleSession::forgetModule()
{
    if (!knowledge_.hasModule_)
        return;
    knowledge_.hasModule_ = false;
    emit moduleChanged();
}

bool ModuleSession::probeHexFile(const QString &probeText, QString *cause) const
{
    return probeRoundTrip(files_.hexFile, probeText, cause);
}

void ModuleSession::afterWrite(std::function<void()> action)
{
    afterWrite_.append(std::move(action));
    if (!writeInProgress())
        QTimer::singleShot(0, this, &ModuleSession::runAfterWrite);
}

void ModuleSession::runAfterWrite()
{
    if (writeInProgress())
        return;
    const QList<std::function<void()>> actions = std::exchange(afterWrite_, {});
    for (const std::function<void()> &action : actions)
        action();
}
