#include "HistoryCommand.h"

#include "ExitCode.h"
#include "Printing.h"

#include "history/HistoryCsv.h"
#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"
#include "history/HistoryScan.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>

namespace {

void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
}

// Writes to standard output; the system's reason when it cannot be written (a closed pipe, a
// full disk). An empty piece flushes what is buffered.
QString writeOut(QByteArrayView bytes)
{
    errno = 0;
    const bool written = bytes.isEmpty() ? std::fflush(stdout) == 0
                                         : std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    if (!written)
        return errno != 0 ? systemErrorText(errno) : QStringLiteral("the output could not be written");
    return {};
}

// One record as an element of the JSON array jsonText prints, so the streamed array reads
// exactly as the whole one would.
QByteArray jsonElement(const HistoryEntry &entry)
{
    QByteArray whole = jsonText(historyArray({entry}));
    // "[\n    {...}\n]\n": the element with its indentation, without the brackets.
    return whole.sliced(2, whole.size() - 5);
}

// Whether the deadline has passed, asked of the clock once every 1024 lines: reading it for every
// line took a third of a long history's export.
StopCheck deadlinePassed(const CommandDeadline &deadline)
{
    return [&deadline, lines = 0]() mutable { return ++lines % 1024 == 0 && deadline.expired(); };
}

int fileProblem(const QString &path, const ScanSummary &summary)
{
    say(QStringLiteral("Cannot read the history file %1: %2").arg(path, summary.error));
    return ExitFile;
}

int timedOut(const QString &path, const CommandDeadline &deadline)
{
    say(QStringLiteral("Reading the history file %1 did not finish within %2 and was stopped.").arg(path, deadline.limitText()));
    return ExitProgrammer;
}

int csvCommand(ByteSource &history, const QString &path, const Request &request, const CommandDeadline &deadline)
{
    // The export hands over 64 KB pieces: each goes out in one write, not through stdio's buffer.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QString outputError;
    const CsvExport exported = writeHistoryCsv(
        history,
        [&outputError](QByteArrayView bytes) {
            outputError = writeOut(bytes);
            return outputError.isEmpty();
        },
        request.serial ? QString::number(*request.serial) : QString(), deadlinePassed(deadline));
    if (outputError.isEmpty())
        outputError = writeOut({});
    if (!outputError.isEmpty()) {
        say(QStringLiteral("Cannot write the CSV to standard output: %1").arg(outputError));
        return ExitFile;
    }
    if (exported.summary.cancelled)
        return timedOut(path, deadline);
    if (exported.summary.status != ReadStatus::Ok) {
        say(QStringLiteral("Cannot read the history file %1: %2").arg(path, scanProblemText(exported.summary)));
        return ExitFile;
    }
    if (const QString left = skippedLinesText(exported); !left.isEmpty())
        say(QStringLiteral("The history file %1 has lines that are not in the CSV. %2").arg(path, left));
    return ExitSuccess;
}

} // namespace

int historyCommand(const QString &path, const Request &request, const CommandDeadline &deadline)
{
    FileReader file(path);
    if (file.status() == ReadStatus::Unreadable)
        return fileProblem(path, ScanSummary{ReadStatus::Unreadable, file.error()});
    MemorySource none(QByteArray{});
    ByteSource &history = file.ok() ? static_cast<ByteSource &>(file) : none; // a missing history lists nothing
    if (request.csv)
        return csvCommand(history, path, request, deadline);

    // The newest records only, as many as the window lists, each printed as it is read.
    const QString serial = request.serial ? QString::number(*request.serial) : QString();
    int printed = 0;
    QString outputError;
    const auto put = [&outputError](const QByteArray &bytes) {
        outputError = writeOut(bytes);
        return outputError.isEmpty();
    };
    if (request.json && !put("["))
        return ExitFile;
    const ScanSummary summary = scanHistory(history, [&](const ScannedLine &line) {
        if (serial.isEmpty() || line.fields.value(FieldSerial) == serial) {
            HistoryEntry entry{line.number, {}};
            for (const QStringView field : line.fields)
                entry.fields.append(field.toString());
            const QByteArray text = request.json ? (printed == 0 ? "\n" : ",\n") + jsonElement(entry)
                                                 : listEntry(entry.number, entry.fields).trimmed().toUtf8() + '\n';
            if (!put(text))
                return false;
            ++printed;
        }
        return line.number + 1 < kMaxListedRecords;
    }, deadlinePassed(deadline));
    if (request.json && outputError.isEmpty())
        put("\n]\n");
    if (outputError.isEmpty())
        outputError = writeOut({});
    if (!outputError.isEmpty()) {
        say(QStringLiteral("Cannot write to standard output: %1").arg(outputError));
        return ExitFile;
    }
    if (summary.cancelled)
        return timedOut(path, deadline);
    if (summary.status != ReadStatus::Ok)
        return fileProblem(path, summary);
    // An empty list is an answer too; said beside it, so a script's output stays the list.
    if (request.serial && printed == 0)
        say(QStringLiteral("no records for serial number %1").arg(*request.serial));
    return ExitSuccess;
}
