#include "DoctorCommand.h"

#include "ExitCode.h"
#include "ModuleRun.h"
#include "Printing.h"
#include "ProgrammerChoice.h"

#include "base/ProcessSafety.h"
#include "programmer/BenchCheck.h"
#include "programmer/Hints.h"
#include "programmer/Simulator.h"

#include <QEventLoop>
#include <cstdio>

using programmer::Finding;

namespace {

// The version query, through the session's programmer queue as every run.
programmer::ProgrammerCheck versionAnswer(ModuleSession &session, const QString &path)
{
    programmer::VersionQuery query(session.programmerQueue());
    programmer::ProgrammerCheck answer;
    QEventLoop loop;
    QObject::connect(&query, &programmer::VersionQuery::answered, &loop,
                     [&](const programmer::ProgrammerCheck &check) {
                         answer = check;
                         loop.quit();
                     });
    query.start(path, toolHowToChoose());
    loop.exec();
    return answer;
}

Finding instanceFinding(InstanceLock &lock)
{
    if (lock.tryLock()) {
        // A programmer that a copy killed mid-write left running still writes the module: the
        // programmer is as busy as under a held lock.
        if (const std::optional<InstanceLock::Programmer> left = lock.runningProgrammer()) {
            lock.unlock();
            return {QStringLiteral("instance"), Finding::Status::Problem, InstanceLock::programmerBusyText(*left),
                    QStringLiteral("wait for it to end, then run doctor again")};
        }
        return {QStringLiteral("instance"), Finding::Status::Ok, QStringLiteral("no other copy of the program runs"), {}};
    }
    // Something in the lock's place, or a lock file that cannot be made, is no other copy.
    if (!lock.heldByAnother())
        return {QStringLiteral("instance"), Finding::Status::Problem, lock.problem(),
                QStringLiteral("make %1 a file this account can create and lock, as said, then run doctor again")
                    .arg(lock.path())};
    const std::optional<InstanceLock::Holder> holder = lock.holder();
    return {QStringLiteral("instance"), Finding::Status::Problem, lock.problem(),
            holder && holder->pid > 0 ? QStringLiteral("close that program, or end it: kill %1").arg(holder->pid)
                                      : QStringLiteral("close the other copy of the program")};
}

Finding moduleFinding(ModuleSession &session, const CommandDeadline &deadline)
{
    std::optional<RunEnd> last;
    const auto taken = QObject::connect(&session.runs(), &SessionRuns::runEnded, &session,
                                        [&last](const RunEnd &end) { last = end; });
    ModuleRun run(session, deadline);
    const std::optional<Failure> failure = run.read();
    QObject::disconnect(taken);
    if (failure) {
        // What the programmer said, and the hint for its words.
        programmer::HintFacts facts;
        if (last) {
            facts.verdict = last->verdict;
            facts.timedOut = last->timedOut;
            facts.noModuleData = last->verdict.kind == programmer::RunVerdict::Dump && last->dump != RunEnd::Accepted;
        }
        facts.programmerPath = session.programmerPick().path();
        facts.howToChoose = toolHowToChoose();
        const QString hint = last ? programmer::hintFor(facts) : QString();
        return {QStringLiteral("module"), Finding::Status::Problem, failure->message,
                hint.isEmpty() ? QStringLiteral("check the cable on the module and that the amplifier is on") : hint};
    }
    const EepromImage &image = session.knowledge().image();
    return {QStringLiteral("module"), Finding::Status::Ok,
            QStringLiteral("answers a read: serial number %1, version number %2")
                .arg(eeprom::shownValue(image, eeprom::Field::Serial))
                .arg(eeprom::shownValue(image, eeprom::Field::Version)),
            {}};
}

} // namespace

int doctorCommand(const Request &request, const CommandDeadline &deadline)
{
    ModuleSession session;
    if (auto failure = chooseProgrammer(session, request.simulate)) {
        std::fputs(qPrintable(failure->message + u'\n'), stderr);
        return ExitProgrammer;
    }
    const QString path = session.programmerPick().path();
    // The version query talks to the PICkit 2 as well: it is asked only while this tool holds
    // the program's lock and no programmer left writing runs, never beside a read or a write.
    InstanceLock lock;
    const Finding instance = instanceFinding(lock);
    const std::optional<programmer::ProgrammerCheck> answer =
        lock.isLocked() ? std::optional(versionAnswer(session, path)) : programmer::checkProgrammerFile(path, toolHowToChoose());
    QList<Finding> findings{answer ? programmer::programmerFinding(path, *answer, toolHowToChoose())
                                   : Finding{QStringLiteral("programmer"), Finding::Status::Note,
                                             QStringLiteral("%1 was not asked for its version: another copy of the "
                                                            "program, or a write it left running, may be using it").arg(path),
                                             {}}};
    findings += programmer::usbFindings(programmer::deviceRoot(), programmer::Identity::current(),
                                        programmer::isSimulator(path));
    findings.append(instance);
    if (request.readModule) {
        if (!answer || !answer->found() || !lock.isLocked())
            findings.append({QStringLiteral("module"), Finding::Status::Problem,
                             QStringLiteral("not read: mend the problems above first"), {}});
        else
            findings.append(moduleFinding(session, deadline));
    }
    const QByteArray out = request.json ? jsonText(programmer::findingsJson(findings))
                                        : programmer::findingsText(findings).toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return programmer::benchReady(findings) ? ExitSuccess : ExitProgrammer;
}
