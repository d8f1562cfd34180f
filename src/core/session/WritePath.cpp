#include "session/WritePath.h"

#include "base/Diagnostics.h"
#include "base/TerminationSignals.h"
#include "base/TextFile.h"
#include "eeprom/FieldMap.h"
#include "eeprom/HexWriter.h"
#include "session/ModuleSession.h"

#include <QTimer>

using programmer::Command;

WritePath::WritePath(ModuleSession &session) : session_(session) {}

void WritePath::readFirstEnded(bool readOk, const QString &says)
{
    // The write that waited for this read goes on from the event loop, not from inside the run's end.
    if (pending_)
        QTimer::singleShot(0, this, [this, readOk, says] { writeAfterReading(readOk, says); });
}

PreparedWrite WritePath::prepareWrite(const WriteRequest &request) const
{
    const EepromImage &module = session_.knowledge_.moduleImage();
    PreparedWrite prepared;
    prepared.image = request.change ? request.change(module) : module;
    prepared.verdict = checkImage(prepared.image, module, request.checks);
    // New settings go out in every copy the module keeps; the module's own are sent as they are.
    if (!sameSettings(prepared.image, module))
        prepared.image = withCopiesOfSettings(prepared.image);
    prepared.changes = imageDifferences(module, prepared.image);
    return prepared;
}

WriteOutcome WritePath::write(const WriteRequest &request)
{
    // A termination signal ends the program: a write it came before (between the read and
    // here, where the programmer would start) does not begin. One already programming is
    // finished and read back before the program ends.
    if (const int signal = TerminationSignals::firstReceived()) {
        WriteOutcome outcome;
        outcome.result = WriteOutcome::Abandoned;
        outcome.signal = signal;
        emit session_.logMessage(QStringLiteral("Save(1): %1 received before the programmer was started: the write is "
                                       "abandoned, nothing was sent\n")
                            .arg(QLatin1StringView(TerminationSignals::name(signal))));
        return outcome;
    }
    // Never a stale image: while the module's contents are not known, it is read first and the
    // change applied to what it holds.
    if (session_.knowledge_.readsBeforeWriting() && !session_.runs_.isRunning()) {
        pending_ = request;
        emit session_.logMessage(QStringLiteral("Save(1): Reading the module before writing: %1\n").arg(moduleHoldsText(session_.knowledge_.holds_)));
        session_.runs_.start(Command::ReadAll, RunPurpose::ReadBeforeWrite);
        WriteOutcome outcome;
        outcome.result = WriteOutcome::ReadingFirst;
        return outcome;
    }
    const PreparedWrite prepared = prepareWrite(request);
    if (!prepared.verdict.ok())
        return refuse(request, prepared.verdict);
    session_.knowledge_.image_ = prepared.image;
    return send(request.text);
}

WriteOutcome WritePath::refuse(const WriteRequest &request, const ImageVerdict &verdict)
{
    WriteOutcome outcome;
    outcome.result = WriteOutcome::Refused;
    outcome.refusal = verdict;
    const QString what = request.text.notes.isEmpty() ? QStringLiteral("Settings") : request.text.notes;
    const QString line =
        QStringLiteral("Save(1): %1 refused, nothing sent: %2\n").arg(what, verdict.messages.join(QStringLiteral(" ")));
    emit session_.logMessage(line); // the window's log, as the session's other messages
    return outcome;
}

void WritePath::writeAfterReading(bool readOk, const QString &says)
{
    const std::optional<WriteRequest> request = std::exchange(pending_, std::nullopt);
    if (!request)
        return;
    WriteOutcome outcome;
    if (!readOk) {
        outcome.result = WriteOutcome::ReadFailed;
        outcome.readFirst = QStringLiteral("the module could not be read before writing: %1").arg(says.trimmed());
        emit session_.logMessage(QStringLiteral("Save(1): nothing sent, %1\n").arg(outcome.readFirst));
        emit writeBegun(outcome);
        return;
    }
    // Another module on the programmer since the unconfirmed write is another amplifier's: the
    // change meant for the first is not applied to it.
    const std::optional<EepromImage> &lastSent = session_.knowledge_.lastSent_;
    const std::optional<EepromImage> &lastRead = session_.knowledge_.lastRead_;
    if (lastSent && lastRead) {
        const int sentTo = eeprom::shownValue(*lastSent, eeprom::Field::Serial);
        const int found = eeprom::shownValue(*lastRead, eeprom::Field::Serial);
        if (found != sentTo) {
            outcome.result = WriteOutcome::ReadFailed;
            outcome.readFirst = QStringLiteral("the module read before writing is serial number %1, not %2 that the "
                                               "last write went to; press Connect to read it")
                                    .arg(found)
                                    .arg(sentTo);
            emit session_.logMessage(QStringLiteral("Save(1): nothing sent, %1\n").arg(outcome.readFirst));
            emit writeBegun(outcome);
            return;
        }
    }
    // What the unconfirmed write sent, against what the module turned out to hold.
    QString differs;
    if (lastSent && lastRead)
        if (const Differences found = readBackDifferences(*lastSent, *lastRead); !found.isEmpty())
            differs = QStringLiteral("the module held other values than the last write sent (%1); this write starts "
                                     "from what it holds")
                          .arg(describeReadBack(found));
    if (!differs.isEmpty())
        emit session_.logMessage(QStringLiteral("Save(1): %1\n").arg(differs));
    outcome = write(*request);
    outcome.readFirst = differs;
    emit writeBegun(outcome);
}

WriteOutcome WritePath::send(const RecordText &text)
{
    WriteOutcome outcome;
    session_.readBack_.restartCount();
    const EepromImage &image = session_.knowledge_.image_;
    const QString hex = eeprom::hexText(image);
    if (lcSession().isDebugEnabled())
        emit session_.logMessage(QStringLiteral("Write(int): loaded to string %1\n").arg(hex));
    // Not synced: the programmer reads it at once, and after a crash the next write writes it
    // again (the write probe checks it first), so nothing is lost with it.
    if (!writeFileAtomically(session_.files_.hexFile, hex.toUtf8(), &outcome.hexError, AtomicFileWriter::Sync::Skip)) {
        // Never program the module from whatever the file held before; read it back instead,
        // so what it holds is shown again.
        outcome.result = WriteOutcome::HexFileFailed;
        session_.readBack_.waitToReadBack();
        return outcome;
    }
    const SessionHistory::Added added = session_.history_.add(image, text);
    outcome.recordLine = added.line;
    outcome.record = added.record;
    if (!added.goOn) {
        const QString line = QStringLiteral("Save(2): nothing sent: the record could not be added to the history "
                                            "file %1: %2\n")
                                 .arg(session_.files_.historyFile, outcome.record.error);
        emit session_.logMessage(line);
        outcome.result = WriteOutcome::RecordFailed;
        session_.readBack_.waitToReadBack();
        return outcome;
    }

    if (session_.runs_.stopRunInProgress()) {
        outcome.result = WriteOutcome::RunInProgress;
        session_.readBack_.waitToReadBack();
        return outcome;
    }
    emit session_.logMessage(QStringLiteral("Save(2): File: %1\n").arg(QStringLiteral("-F") + session_.files_.hexFile));
    session_.knowledge_.lastSent_ = image;
    session_.backupsAndLog_.beginCheck(eeprom::shownValue(image, eeprom::Field::Serial),
                              text.notes.isEmpty() ? QStringLiteral("Settings") : text.notes, outcome.recordLine);
    session_.runs_.start(Command::ProgramHexFile, RunPurpose::Write);
    // The backup of what was sent is synced to the disk while the programmer runs.
    session_.backupsAndLog_.storeBackup(image, QStringLiteral("sent"));
    return outcome;
}
