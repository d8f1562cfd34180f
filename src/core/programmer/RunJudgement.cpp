#include "programmer/RunJudgement.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace programmer {

namespace {
const QString kHeader = QStringLiteral("EEData Memory");
// The programmer's word that a programming run wrote and verified the module.
const QString kProgrammed = QStringLiteral("Program Succeeded.");
// Lines of a report that succeeded as far as it went: never the reason something failed.
const QStringList kSuccessLines{QStringLiteral("Read successfully."), QStringLiteral("Operation Succeeded")};
} // namespace

QString programmerSays(const QString &output)
{
    static const QRegularExpression reportLine(
        QStringLiteral("^(PICkit 2 Program Report|Device Type:|\\d{1,2}-[A-Za-z]{3}-\\d{4})"));
    // Output with anything unreadable in it is described, never quoted: its readable lines
    // may be no more than the start of a success report.
    const bool readable = std::all_of(output.begin(), output.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || (c.isPrint() && c != QChar::ReplacementCharacter);
    });
    if (!readable)
        return QStringLiteral("the programmer printed something unreadable");
    // The dump's header and rows are the module's data, not the programmer's words.
    static const QRegularExpression dumpLine(QStringLiteral("^(EEData Memory|[0-9A-F]{4}( [0-9A-F]{1,2})*)$"));
    QStringList lines = output.split(u'\n');
    lines.removeLast(); // the text after the last line break: empty, or a line cut short
    bool dumpBegun = false;
    for (const QString &line : std::as_const(lines)) {
        const QString text = line.simplified();
        if (dumpLine.match(text).hasMatch()) {
            dumpBegun = true;
            continue;
        }
        if (text.isEmpty() || reportLine.match(text).hasMatch() || kSuccessLines.contains(text))
            continue;
        return text.left(80);
    }
    return dumpBegun ? QStringLiteral("the programmer had printed part of the dump")
                     : QStringLiteral("the programmer gave no result");
}

RunVerdict judgeRun(const FinishedRun &run)
{
    RunVerdict verdict;
    if (run.failedToStart) {
        verdict.kind = RunVerdict::CouldNotStart;
        verdict.programmerLine = run.output.trimmed();
        return verdict;
    }
    if (run.outputOverflowed) {
        verdict.kind = RunVerdict::Unreadable;
        verdict.programmerLine = QStringLiteral("the programmer printed far more than a dump");
        return verdict;
    }
    if (writesModule(run.command)) {
        // A verify report of a failed write also holds a dump header: a write is judged by its
        // success line alone.
        const bool ok = run.output.contains(kProgrammed);
        verdict.kind = ok ? RunVerdict::Programmed : RunVerdict::ProgrammingFailed;
        if (!ok)
            verdict.programmerLine = programmerSays(run.output);
        return verdict;
    }
    const qsizetype header = run.output.indexOf(kHeader);
    if (header < 1 || header > kLastHeaderPosition) {
        verdict.kind = RunVerdict::NoDump;
        verdict.programmerLine = programmerSays(run.output);
        return verdict;
    }
    verdict.headerAt = header;
    verdict.kind = run.output.size() < kShortestDump ? RunVerdict::Short : RunVerdict::Dump;
    return verdict;
}

} // namespace programmer
