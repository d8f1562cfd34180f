// halvorix-cli: the halvorix module from the command line, on the same core as the window.
#include "BundleCommand.h"
#include "CheckWords.h"
#include "CommandDeadline.h"
#include "CommandLine.h"
#include "DoctorCommand.h"
#include "ExitCode.h"
#include "FileLosses.h"
#include "HistoryCommand.h"
#include "ModuleRun.h"
#include "Printing.h"
#include "ProgrammerChoice.h"
#include "RecordCheck.h"
#include "ReportCommand.h"
#include "WriteSources.h"
#include "base/Diagnostics.h"
#include "base/ProcessSafety.h"
#include "base/RuntimeFolder.h"
#include "base/TerminationSignals.h"
#include "base/TextFile.h"
#include "base/WriteProbe.h"
#include "history/HistoryFile.h"
#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"
#include "history/ResetNotes.h"
#include "report/ServiceReport.h"
#include "session/Backups.h"
#include "session/ProgrammerRecord.h"
#include "session/WriteRequests.h"
#include "settings/NamedValues.h"
#include "settings/Restrictions.h"
#include "settings/Validation.h"
#include "support/ProgrammerRunLog.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

// Messages go to stderr, which keeps stdout to the printed result, so JSON output can be piped on
// unmixed.
void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
}

// Writes by length and without conversion, so the UTF-8 bytes reach stdout as they are, whereas
// say() converts to the local encoding.
void print(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int failed(const Failure &failure)
{
    say(failure.message);
    return failure.exitCode;
}

// The amplifier name the history holds for the image's serial number.
std::optional<QString> ampNameOf(const ModuleSession &session)
{
    const int serial = eeprom::shownValue(session.knowledge().image(), eeprom::Field::Serial);
    return session.history().list(QString::number(serial)).ampName;
}

void printValues(const ModuleSession &session, const Request &request)
{
    const std::optional<QString> name = ampNameOf(session);
    print(request.json ? jsonText(valuesObject(session.knowledge().image(), name))
                       : valuesText(session.knowledge().image(), name).toUtf8());
}

// Prints what the module holds after a write.
int finishWrite(const ModuleSession &session, const Request &request)
{
    printValues(session, request);
    // The read-back's verdict in one line beside the values ("Written and verified at ...").
    say(verificationText(session.backupsAndLog().lastCheck()));
    return ExitSuccess;
}

int readCommand(ModuleSession &session, const Request &request, const CommandDeadline &deadline)
{
    // The run keeps a reference to the session and the deadline, so both must outlive it; here the
    // caller owns them.
    ModuleRun run(session, deadline);
    if (auto failure = run.read())
        return failed(*failure);
    printValues(session, request);
    return ExitSuccess;
}

int writeCommand(ModuleSession &session, const Request &request, const CommandDeadline &deadline, Restrictions restrictions)
{
    // The restricted editor keeps the fault settings as they are; refused before the module is read.
    if (restrictions.restrictedEditor) {
        for (const auto &[row, value] : request.values)
            if (row->lockedWhenRestricted) {
                say(QStringLiteral("%1 is locked in this build (restricted editor) and cannot be written.")
                        .arg(QLatin1StringView(row->key)));
                return ExitRefused;
            }
    }
    const ProfileTaken taken = takeProfile(request);
    if (taken.failure)
        return failed(*taken.failure);
    ModuleRun run(session, deadline);
    if (auto failure = run.read())
        return failed(*failure);
    if (auto refused = refuseModule(session.knowledge().image(), request, taken.profile, restrictions))
        return failed(*refused);

    const SettingsInput input = settingsToWrite(session.knowledge().image(), request, taken.profile, restrictions);
    const ValidationResult verdict = validateSettings(input);
    if (!verdict.ok()) {
        for (const QString &message : checkWords(verdict, input))
            say(message);
        say(QStringLiteral("Nothing was sent to the module."));
        return ExitRefused;
    }
    const RecordText text{request.ampName ? *request.ampName : ampNameOf(session).value_or(QString()),
                          writeNotes(request, taken.profile), !request.noRecord};
    if (auto failure = run.write(settingsWrite(input, text), request))
        return failed(*failure);
    return finishWrite(session, request);
}

int resetCommand(ModuleSession &session, const Request &request, const CommandDeadline &deadline)
{
    ModuleRun run(session, deadline);
    if (auto failure = run.read())
        return failed(*failure);
    const RecordText text{request.ampName ? *request.ampName : ampNameOf(session).value_or(QString()),
                          QString::fromUtf8(resetNote(request.counter)), !request.noRecord};
    if (auto failure = run.write(counterReset(request.counter, text), request))
        return failed(*failure);
    return finishWrite(session, request);
}

// Writes a backup (or any Intel HEX file of the module) back, checked as a write from the window
// is; the module's running counters stay unless asked to go back too.
int restoreCommand(ModuleSession &session, const Request &request, const CommandDeadline &deadline, Restrictions restrictions)
{
    const BackupRead file = readBackupFile(request.restoreFile);
    if (!file.image) {
        say(file.fault);
        return ExitFile;
    }
    ModuleRun run(session, deadline);
    if (auto failure = run.read())
        return failed(*failure);
    const auto serial = [](const EepromImage &image) { return eeprom::shownValue(image, eeprom::Field::Serial); };
    if (serial(*file.image) != serial(session.knowledge().image()) && !request.otherModule) {
        say(QStringLiteral("%1 is from module %2, but the connected module is %3; nothing was sent "
                           "(--other-module writes it all the same).")
                .arg(request.restoreFile)
                .arg(serial(*file.image))
                .arg(serial(session.knowledge().image())));
        return ExitRefused;
    }
    const RecordText text{request.ampName ? *request.ampName : ampNameOf(session).value_or(QString()),
                          request.notes.value_or(QStringLiteral("Restoring %1").arg(QFileInfo(request.restoreFile).fileName())),
                          !request.noRecord};
    const CounterRule counters = request.rollBackCounters ? CounterRule::FromImage : CounterRule::KeepModule;
    // Refused with every check's message before anything else is said or written.
    const auto sayUnwritten = [&file](const PreparedWrite &) {
        for (const QString &line : file.unwritten)
            say(line);
        return true;
    };
    if (auto failure = run.write(imageWriteBack(*file.image, counters, text, {request.tubeTypes, restrictions}), request, sayUnwritten))
        return failed(*failure);
    return finishWrite(session, request);
}

} // namespace

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    provideRuntimeFolder(); // before Qt looks for it, and for halvorix-report after it
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvorix-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALVORIX_VERSION));
    applyDiagnosticLevels(DiagnosticLevels::ofBuild());

    CommandLine commandLine;
    if (!commandLine.parse(QCoreApplication::arguments())) {
        say(commandLine.error());
        say(QStringLiteral("Try \"halvorix-cli --help\"."));
        return ExitUsage;
    }
    if (commandLine.helpAsked()) {
        print(commandLine.helpText().toUtf8());
        return ExitSuccess;
    }
    if (commandLine.versionAsked()) {
        print(QStringLiteral("halvorix-cli %1\n").arg(QCoreApplication::applicationVersion()).toUtf8());
        return ExitSuccess;
    }

    // The command's time starts here: what follows, file work included, is bounded by --timeout.
    const Request &request = commandLine.request();
    const CommandDeadline deadline(request.timeoutMs);
    if (const std::optional<QString> problem = homeFolderProblem()) {
        say(*problem);
        return ExitFile;
    }
    // A report and the history only read the files: they run while the window holds the lock
    // (the history is replaced whole when a record goes in, so a reader sees it before or after).
    if (commandLine.request().command == CommandKind::Report)
        return reportCommand(commandLine.request());
    if (request.command == CommandKind::History)
        return historyCommand(SessionFiles::inHome().historyFile, request, deadline);
    // The doctor says who holds the lock rather than stopping at it.
    if (request.command == CommandKind::Doctor)
        return doctorCommand(request, deadline);
    // A bundle reads the files, and asks the programmer only when the lock is free.
    if (commandLine.request().command == CommandKind::Bundle)
        return bundleCommand(commandLine.request());
    InstanceLock lock;
    if (!lock.tryLock()) {
        say(lock.problem());
        return ExitFile;
    }
    seedProbeGenerator();

    // A programmer a program that died mid-write left running still writes the module: nothing
    // reads or writes it until it ends.
    if (const std::optional<InstanceLock::Programmer> busy = lock.runningProgrammer();
        busy && request.command != CommandKind::History) {
        say(InstanceLock::programmerWaitText(*busy));
        const qint64 limit = deadline.limited() ? std::min<qint64>(deadline.remainingMs(), InstanceLock::kProgrammerWaitMs)
                                                : InstanceLock::kProgrammerWaitMs;
        if (!lock.waitForProgrammer(int(limit))) {
            say(InstanceLock::programmerBusyText(*busy));
            return ExitProgrammer;
        }
    }

    ModuleSession session;
    recordProgrammingRuns(session, lock);
    // SIGTERM, SIGINT and SIGHUP end a read at once, and a write only after its read-back.
    new TerminationSignals(&session);
    if (auto failure = chooseProgrammer(session, request.simulate, request.image))
        return failed(*failure);
    const FileLosses losses(session); // a backup or a log line not kept is said as it happens
    new ProgrammerRunLog(session);
    switch (request.command) {
    case CommandKind::Read: return losses.exitStatus(readCommand(session, request, deadline));
    case CommandKind::Write: return losses.exitStatus(writeCommand(session, request, deadline, Restrictions::ofBuild()));
    case CommandKind::Reset: return losses.exitStatus(resetCommand(session, request, deadline));
    case CommandKind::Restore: return losses.exitStatus(restoreCommand(session, request, deadline, Restrictions::ofBuild()));
    case CommandKind::History:
    case CommandKind::Report:
    case CommandKind::Doctor:
    case CommandKind::Bundle: break; // run above
    }
    return ExitUsage;
}
