/*
 * Probes the session's history file for room for a record and turns a refusal into a file failure.
 * It must run before the write is sent, since its message says that nothing was.
 */
#include "RecordCheck.h"

#include "history/HistoryFile.h"

std::optional<Failure> refusedForRecord(const ModuleSession &session, const Request &request)
{
    if (request.noRecord)
        return std::nullopt;
    const QString &path = session.files().historyFile;
    const InsertOutcome check = historyTakesRecord(path);
    if (check.ok())
        return std::nullopt;
    return Failure{ExitFile, QStringLiteral("The history file %1 cannot take this write's record: %2. Nothing was sent to "
                                            "the module; give --no-record to write it without a record.")
                                 .arg(path, check.error)};
}
