#include "controller/WriteSteps.h"

#include "base/WriteProbe.h"
#include "controller/DevicePage.h"
#include "controller/HalvorixAppDelegate.h"
#include "controller/HistoryPage.h"
#include "controller/RunFeedback.h"
#include "eeprom/HexWriter.h"
#include "history/HistoryFile.h"
#include "session/WriteRequests.h"
#include "settings/Validation.h"
#include "ui/Alerts.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>

#include <exception>

namespace {

// How long the main thread pauses after "Updating Device" shows, before the module is written.
constexpr unsigned long kUpdatePauseMs = 500;

} // namespace

bool WriteSteps::writeProbe(const QString &stage)
{
    const QString probe = nextProbeText();
    const QString hexFile = app_.session().files().hexFile;
    app_.logIT(QStringLiteral("%1(0): trying save to file %2 of %3\n").arg(stage, hexFile, QStringLiteral("~/halvorix.hex")));
    QString cause;
    const bool readBack = app_.session().probeHexFile(probe, &cause);
    app_.logIT(QStringLiteral("%1(0): trying save to file %2\n").arg(stage, hexFile));
    if (!readBack)
        app_.alerts().run({QStringLiteral("Error"),
                           QStringLiteral("Sorry, You do not seem to have permission to run Halvorix, please try "
                                          "again from the account Halvorix was installed in."),
                           QStringLiteral("OK"), QString(), cause});
    return readBack;
}

void WriteSteps::sendImageAsIs(const QString &notes)
{
    app_.draft().setNotes(notes);
    if (!beginUpdate())
        return;
    finishUpdate(app_.session().write(moduleAsItIs(recordText())));
}

QString WriteSteps::load2Record(int) const
{
    return recordForImage(app_.session().knowledge().image(), recordText(), QDateTime::currentDateTimeUtc());
}

RecordText WriteSteps::recordText() const
{
    return {app_.draft().ampName(), app_.draft().notes(), withRecord_,
            [this](const QString &why) { return askToWriteWithoutRecord(why); }};
}

EepromImage WriteSteps::moduleImage() const
{
    return app_.session().knowledge().lastRead().value_or(app_.session().knowledge().image());
}

bool WriteSteps::decideRecord()
{
    const QString &historyFile = app_.session().files().historyFile;
    InsertOutcome check = historyTakesRecord(historyFile);
    withRecord_ = true;
    // A history removed since start-up is made again as start-up makes it, so the record is
    // kept without a question; one that cannot be made is asked about below.
    if (check.result == InsertOutcome::Missing && seedGoneHistoryFile(historyFile).action == SeedOutcome::Seeded) {
        app_.logIT(QStringLiteral("Save(1): the history file %1 was gone; started again with the default record\n")
                      .arg(historyFile));
        check = historyTakesRecord(historyFile);
    }
    if (check.ok())
        return true;
    if (!askToWriteWithoutRecord(check.error))
        return false;
    withRecord_ = false;
    return true;
}

bool WriteSteps::askToWriteWithoutRecord(const QString &error) const
{
    // The module would be programmed with no record of it: asked first, and Esc does not write.
    const QString &historyFile = app_.session().files().historyFile;
    const int answer = app_.alerts().run({QStringLiteral("Halvorix"),
                                          QStringLiteral("The history file %1 cannot take this write's record: %2.").arg(historyFile, error),
                                          QStringLiteral("Don't Write"), QStringLiteral("Write Without Record"),
                                          QStringLiteral("The module can be written all the same, with no record of it in the history."), 1});
    if (answer == 1) {
        app_.logIT(QStringLiteral("Save(1): nothing sent, the history file %1 cannot take a record: %2\n").arg(historyFile, error));
        return false;
    }
    app_.logIT(QStringLiteral("Save(1): written without a record, as chosen; the history file %1 cannot take one: %2\n")
                  .arg(historyFile, error));
    return true;
}

bool WriteSteps::beginUpdate()
{
    if (!writeProbe(QStringLiteral("Save")))
        return false;
    if (!decideRecord())
        return false;
    app_.device().enableActions(false);
    app_.logIT(QStringLiteral("Save(1): Trying to save ... \n"));
    app_.feedback().txtMessage.setStringValue(QStringLiteral("Updating Device"));
    app_.session().restartCount();
    updating_ = true;
    app_.feedback().paintNow();
    QThread::msleep(kUpdatePauseMs);
    return true;
}

void WriteSteps::finishUpdate(const WriteOutcome &outcome)
{
    ModuleSession &session = app_.session();
    if (outcome.result == WriteOutcome::ReadingFirst) {
        // The last write was not read back: the module is read first, and the write's own
        // outcome comes when it is sent.
        app_.feedback().showHint(QObject::tr("Reading the module before writing: %1.").arg(moduleHoldsText(session.knowledge().holds())));
        readFirst_ = QObject::connect(&session, &ModuleSession::writeBegun, &session, [this](const WriteOutcome &sent) {
            QObject::disconnect(readFirst_);
            finishUpdate(sent);
        });
        return;
    }
    updating_ = false;
    withRecord_ = true;
    if (outcome.result == WriteOutcome::ReadFailed) {
        app_.alerts().show(QStringLiteral("Halvorix"), QObject::tr("Nothing was sent: %1.").arg(outcome.readFirst));
        app_.device().enableActions(true);
        return;
    }
    if (!outcome.readFirst.isEmpty())
        app_.feedback().showHint(QObject::tr("Read before writing: %1.").arg(outcome.readFirst));
    if (outcome.result == WriteOutcome::Refused) {
        // Nothing was written or sent: the module is read again, so the window shows what it holds.
        app_.alerts().show(QStringLiteral("Halvorix"), outcome.refusal.message);
        app_.session().waitToReadBack();
        return;
    }
    if (outcome.result == WriteOutcome::HexFileFailed) {
        app_.alerts().show(QStringLiteral("Error"), QStringLiteral("Could not write the hex file %1: %2")
                                               .arg(app_.session().files().hexFile, outcome.hexError));
        return;
    }
    // Not written without its record (the technician said so when asked), or a run in progress
    // was stopped instead: nothing was programmed, and the module is read again.
    if (outcome.result == WriteOutcome::RecordFailed || outcome.result == WriteOutcome::RunInProgress)
        return;
    if (outcome.result == WriteOutcome::Abandoned)
        return; // the program is ending on a termination signal: nothing was written

    app_.logIT(QStringLiteral("Save(3): ... loading from records\n"));
    try {
        app_.history().loadFromRecord(1);
    } catch (const std::exception &e) {
        app_.logIT(QStringLiteral("Save(3): %1\n").arg(QString::fromLocal8Bit(e.what())));
    }
    app_.logIT(QStringLiteral("Save(4): completed, loading back after save\n"));
}

QString WriteSteps::load2string(int) const
{
    return eeprom::hexText(app_.session().knowledge().image());
}
