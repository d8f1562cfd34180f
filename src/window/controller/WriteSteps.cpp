#include "controller/WriteSteps.h"

#include "eeprom/HexWriter.h"
#include "history/HistoryFile.h"
#include "session/ModuleWrite.h"
#include "session/SettingsDraft.h"
#include "session/WriteRequests.h"
#include "settings/Validation.h"
#include "ui/Alerts.h"

#include <QScopeGuard>
#include <QThread>
#include <QWidget>

#include <exception>

namespace {

// How long the main thread pauses after "Updating Device" shows, before the module is written.
constexpr unsigned long kUpdatePauseMs = 500;

} // namespace

bool WriteSteps::send(const WriteRequest &request, std::function<bool(const PreparedWrite &)> confirm,
                      std::function<void()> whenSending)
{
    ModuleSession &session = context_.session;
    const auto beforeSending = [this, whenSending = std::move(whenSending)](RecordText &text) {
        if (!beginUpdate())
            return false;
        text.keep = withRecord_;
        if (whenSending)
            whenSending();
        return true;
    };
    auto *write = new ModuleWrite(session, request, {std::move(confirm), beforeSending});
    connect(write, &ModuleWrite::readingFirst, this, [this] {
        // The last write was not read back: the module is read first, then the write is sent.
        emit hintGiven(tr("Reading the module before writing: %1.").arg(moduleHoldsText(context_.session.knowledge().holds())));
    });
    connect(write, &ModuleWrite::sent, this, [this](const WriteOutcome &outcome) {
        if (outcome.result == WriteOutcome::Started)
            finishUpdate(outcome);
    });
    connect(write, &ModuleWrite::finished, this, [this, write](const WriteResult &result) {
        showResult(result);
        write->deleteLater();
    });
    write->start();
    return !write->result() || !write->result()->nothingSent();
}

void WriteSteps::logProbe()
{
    const QString hexFile = context_.session.files().hexFile;
    context_.log(QStringLiteral("Save(0): trying save to file %1 of %2\n").arg(hexFile, QStringLiteral("~/halvorix.hex")));
    context_.log(QStringLiteral("Save(0): trying save to file %1\n").arg(hexFile));
}

void WriteSteps::showResult(const WriteResult &result)
{
    if (result.tubeTypesProblem)
        context_.log(*result.tubeTypesProblem + u'\n');
    switch (result.kind) {
    case WriteResult::ProbeFailed:
        logProbe();
        context_.alerts.run({QStringLiteral("Error"),
                             QStringLiteral("Sorry, You do not seem to have permission to run Halvorix, please try "
                                            "again from the account Halvorix was installed in."),
                             QStringLiteral("OK"), QString(), result.probeCause});
        return;
    case WriteResult::NotSent:
        finishUpdate(result.sent);
        if (result.sent.result == WriteOutcome::ReadFailed && result.lastRun)
            emit readFirstShown(*result.lastRun);
        return;
    default: return; // the verification indicator shows the read-back's verdict
    }
}

void WriteSteps::sendImageAsIs(const QString &notes)
{
    context_.draft.setNotes(notes);
    send(moduleAsItIs(recordText()));
}

RecordText WriteSteps::recordText() const
{
    return {context_.draft.ampName(), context_.draft.notes(), withRecord_,
            [this](const QString &why) { return askToWriteWithoutRecord(why); }};
}

EepromImage WriteSteps::moduleImage() const
{
    return context_.session.knowledge().moduleImage();
}

bool WriteSteps::decideRecord()
{
    const QString &historyFile = context_.session.files().historyFile;
    InsertOutcome check = historyTakesRecord(historyFile);
    withRecord_ = true;
    // A history removed since start-up is made again as start-up makes it, so the record is
    // kept without a question; one that cannot be made is asked about below.
    if (check.result == InsertOutcome::Missing && seedGoneHistoryFile(historyFile).action == SeedOutcome::Seeded) {
        context_.log(QStringLiteral("Save(1): the history file %1 was gone; started again with the default record\n")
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
    const QString &historyFile = context_.session.files().historyFile;
    const int answer = context_.alerts.run({QStringLiteral("Halvorix"),
                                          QStringLiteral("The history file %1 cannot take this write's record: %2.").arg(historyFile, error),
                                          QStringLiteral("Don't Write"), QStringLiteral("Write Without Record"),
                                          QStringLiteral("The module can be written all the same, with no record of it in the history."), 1});
    if (answer == 1) {
        context_.log(QStringLiteral("Save(1): nothing sent, the history file %1 cannot take a record: %2\n").arg(historyFile, error));
        return false;
    }
    context_.log(QStringLiteral("Save(1): written without a record, as chosen; the history file %1 cannot take one: %2\n")
                  .arg(historyFile, error));
    return true;
}

bool WriteSteps::beginUpdate()
{
    logProbe();
    if (!decideRecord())
        return false;
    context_.actions.enable(false);
    context_.log(QStringLiteral("Save(1): Trying to save ... \n"));
    context_.session.readBack().restartCount();
    updating_ = true;
    emit updateBegun();
    QThread::msleep(kUpdatePauseMs);
    return true;
}

void WriteSteps::finishUpdate(const WriteOutcome &outcome)
{
    updating_ = false;
    withRecord_ = true;
    if (outcome.result == WriteOutcome::ReadFailed) {
        context_.alerts.show(QStringLiteral("Halvorix"), tr("Nothing was sent: %1.").arg(outcome.readFirst));
        context_.actions.enable(true);
        return;
    }
    if (!outcome.readFirst.isEmpty())
        emit hintGiven(tr("Read before writing: %1.").arg(outcome.readFirst));
    if (outcome.result == WriteOutcome::Refused) {
        // Nothing was written or sent: the module is read again, so the window shows what it holds.
        context_.alerts.show(QStringLiteral("Halvorix"), outcome.refusal.message);
        context_.session.readBack().waitToReadBack();
        return;
    }
    if (outcome.result == WriteOutcome::HexFileFailed) {
        context_.alerts.show(QStringLiteral("Error"), QStringLiteral("Could not write the hex file %1: %2")
                                               .arg(context_.session.files().hexFile, outcome.hexError));
        return;
    }
    // Not written without its record (the technician said so when asked), or a run in progress
    // was stopped instead: nothing was programmed, and the module is read again.
    if (outcome.result == WriteOutcome::RecordFailed || outcome.result == WriteOutcome::RunInProgress)
        return;
    if (outcome.result == WriteOutcome::Abandoned)
        return; // the program is ending on a termination signal: nothing was written

    context_.log(QStringLiteral("Save(3): ... loading from records\n"));
    try {
        emit written();
    } catch (const std::exception &e) {
        context_.log(QStringLiteral("Save(3): %1\n").arg(QString::fromLocal8Bit(e.what())));
    }
    context_.log(QStringLiteral("Save(4): completed, loading back after save\n"));
}

QString WriteSteps::load2string(int) const
{
    return eeprom::hexText(context_.session.knowledge().image());
}
