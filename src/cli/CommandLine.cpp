#include "CommandLine.h"

#include "settings/TubeRanges.h"
#include "settings/TubeTypeWords.h"

#include <QCoreApplication>
#include <QSet>

#include <cmath>

namespace {

// Filters the table by the same kind test that takeCommandWords applies to a write, so a key
// offered in the help or in an error message is not then refused for its kind.
QString writableKeys()
{
    QStringList keys;
    for (const named::NamedValue &row : named::kNamedValues)
        if (row.kind == named::Kind::Setting)
            keys.append(QString::fromLatin1(row.key));
    return keys.join(u", ");
}

// Goes by the row's counter and not by its kind, the same test the reset command makes.
QString counterKeys()
{
    QStringList keys;
    for (const named::NamedValue &row : named::kNamedValues)
        if (row.counter)
            keys.append(QString::fromLatin1(row.key));
    return keys.join(u", ");
}

QString description()
{
    return QStringLiteral(
               "Reads, writes and resets a halvorix module through the programmer, for benches that "
               "program modules by script.\n\n"
               "Commands:\n"
               "  read                     print serial, version, settings and counters\n"
               "  write KEY=VALUE...       read the module, change the given settings, write, read back\n"
               "  write --profile FILE [KEY=VALUE...]\n"
               "                           the same with a settings profile's values (the words win)\n"
               "  reset COUNTER            read the module, clear one counter, write, read back\n"
               "  restore FILE             read the module, write a backup or hex file back, read back\n"
               "  history                  print the history records, newest first\n"
               "  report --serial N --pdf FILE\n"
               "                           write the service report of a module as PDF\n"
               "  doctor [--read]          check the programmer, its USB device and its permissions, and say\n"
               "                           what to fix; with --read also read the module\n"
               "  bundle FILE [--serial N]  write a support bundle (.tar.gz): versions, settings, the last\n"
               "                           programmer runs and verifications, and module N's records and backups\n\n"
               "Settings (write): %1\n"
               "Counters (reset): %2\n"
               "Tube types (--tube-type TUBE=TYPE, the type by name or number): %3.\n\n"
               "Exit status: 0 success (after a write: the module read back as sent), 1 refused by a check, 2 programmer or module failure, "
               "3 file error (hex file, history, home folder, lock), 64 wrong command line; doctor: 0 ready, 2 not ready.")
        .arg(writableKeys(), counterKeys(), tubeTypeList());
}

} // namespace

CommandLine::CommandLine()
    : help_(parser_.addHelpOption()),
      version_(parser_.addVersionOption()),
      simulate_(QStringLiteral("simulate"),
                QStringLiteral("Run on the simulated module (halvorix-pk2cmd-sim beside the tool) unless "
                               "HALVORIX_PK2CMD names a programmer.")),
      image_(QStringLiteral("image"),
             QStringLiteral("With --simulate: the simulated module starts from this backup or Intel HEX file of the "
                            "module, in a state of its own (the default simulated module is left alone)."),
             QStringLiteral("file")),
      json_(QStringLiteral("json"), QStringLiteral("Print one JSON document instead of text.")),
      timeout_(QStringLiteral("timeout"),
               QStringLiteral("Give up when the command has not finished within this many seconds (default 60; "
                              "history: no limit). A programming run under way is finished first."),
               QStringLiteral("seconds")),
      tubeType_(QStringLiteral("tube-type"),
                QStringLiteral("write: the tube type of a tube, by name or number, e.g. 1=KT88 or 1=3 (repeat for "
                               "each tube; default none)."),
                QStringLiteral("tube=type")),
      notes_(QStringLiteral("notes"), QStringLiteral("write: the notes of the history record."), QStringLiteral("text")),
      ampName_(QStringLiteral("amp-name"),
               QStringLiteral("write, reset: the amplifier name of the history record (default: the name the "
                              "history holds for the serial number)."),
               QStringLiteral("text")),
      serial_(QStringLiteral("serial"),
              QStringLiteral("history: only the records of this serial number; report: the module's serial number; "
                             "bundle: the module whose records and backups go in."),
              QStringLiteral("number")),
      profile_(QStringLiteral("profile"),
               QStringLiteral("write: a settings profile (JSON) whose settings and tube types are written; KEY=VALUE "
                              "words and --tube-type win over it."),
               QStringLiteral("file")),
      expectSerial_(QStringLiteral("expect-serial"),
                    QStringLiteral("write: refuse a module with another serial number (nothing is sent)."),
                    QStringLiteral("number")),
      pdf_(QStringLiteral("pdf"), QStringLiteral("report: the PDF file to write."), QStringLiteral("file")),
      counters_(QStringLiteral("roll-back-counters"),
                QStringLiteral("restore: the file's service hours and fault counters go back to the module too "
                               "(default: the module keeps its own).")),
      otherModule_(QStringLiteral("other-module"),
                   QStringLiteral("restore: write a file of another serial number all the same.")),
      noRecord_(QStringLiteral("no-record"),
                QStringLiteral("write, reset, restore: write the module without adding a history record (needed "
                               "when the history file cannot take one).")),
      csv_(QStringLiteral("csv"), QStringLiteral("history: print every record as CSV, as the window's export writes it.")),
      read_(QStringLiteral("read"), QStringLiteral("doctor: also read the module, and say what to check when it does not answer."))
{
    parser_.setApplicationDescription(description());
    parser_.addOptions({simulate_, image_, json_, timeout_, tubeType_, notes_, ampName_, serial_, profile_, expectSerial_, pdf_,
                        counters_, otherModule_, noRecord_, csv_, read_});
    parser_.addPositionalArgument(QStringLiteral("command"), QStringLiteral("read, write, reset, restore, history, report, doctor or bundle"),
                                  QStringLiteral("command [words...]"));
}

// The result is false in every case, so a check can store its message and leave with a single
// return statement.
bool CommandLine::fail(const QString &error)
{
    error_ = error;
    return false;
}

bool CommandLine::parse(const QStringList &arguments)
{
    // Unlike process(), parse() neither prints nor exits on an unknown option or a missing value;
    // it reports false and leaves the message to be fetched.
    if (!parser_.parse(arguments))
        return fail(parser_.errorText());
    // Help and version win over a missing or wrong command. The Request then still holds its
    // defaults, with Read as the command, so a caller has to ask helpAsked and versionAsked before
    // acting on request().
    if (helpAsked() || versionAsked())
        return true;
    // The order matters: takeOptions reads request_.command, which takeCommandWords sets.
    return takeCommandWords(parser_.positionalArguments()) && takeOptions();
}

bool CommandLine::takeCommandWords(const QStringList &words)
{
    if (words.isEmpty())
        return fail(QStringLiteral("No command given: read, write, reset, restore, history, report, doctor or bundle."));
    const QString &command = words.first();
    const QStringList rest = words.mid(1);
    if (command == u"read" || command == u"history" || command == u"report" || command == u"doctor") {
        request_.command = command == u"read"      ? CommandKind::Read
                           : command == u"history" ? CommandKind::History
                           : command == u"doctor"  ? CommandKind::Doctor
                                                   : CommandKind::Report;
        if (!rest.isEmpty())
            return fail(QStringLiteral("%1 takes no words, but was given \"%2\".").arg(command, rest.join(u' ')));
        return true;
    }
    if (command == u"reset") {
        request_.command = CommandKind::Reset;
        if (rest.size() != 1)
            return fail(QStringLiteral("reset takes one counter: %1.").arg(counterKeys()));
        const named::NamedValue *row = named::find(rest.first());
        if (!row || !row->counter)
            return fail(QStringLiteral("\"%1\" is not a counter that can be reset: %2.").arg(rest.first(), counterKeys()));
        request_.counter = *row->counter;
        return true;
    }
    if (command == u"write") {
        request_.command = CommandKind::Write;
        if (rest.isEmpty() && !parser_.isSet(profile_))
            return fail(QStringLiteral("write needs --profile or at least one KEY=VALUE: %1.").arg(writableKeys()));
        QSet<QString> seen;
        for (const QString &word : rest) {
            const qsizetype eq = word.indexOf(u'=');
            const QString key = word.left(eq);
            const named::NamedValue *row = eq > 0 ? named::find(key) : nullptr;
            if (!row)
                return fail(QStringLiteral("\"%1\" is not KEY=VALUE with a known key: %2.").arg(word, writableKeys()));
            if (row->kind != named::Kind::Setting)
                return fail(QStringLiteral("%1 cannot be written; the settings are: %2.").arg(key, writableKeys()));
            bool ok = false;
            const int value = word.mid(eq + 1).trimmed().toInt(&ok);
            if (!ok)
                return fail(QStringLiteral("%1: \"%2\" is not a whole number.").arg(key, word.mid(eq + 1)));
            if (seen.contains(key))
                return fail(QStringLiteral("%1 is given twice.").arg(key));
            seen.insert(key);
            request_.values.append({row, value});
        }
        return true;
    }
    if (command == u"restore") {
        request_.command = CommandKind::Restore;
        if (rest.size() != 1)
            return fail(QStringLiteral("restore takes one file: a backup or an Intel HEX file of the module."));
        request_.restoreFile = rest.first();
        return true;
    }
    if (command == u"bundle") {
        request_.command = CommandKind::Bundle;
        if (rest.size() != 1)
            return fail(QStringLiteral("bundle takes one file: the .tar.gz to write."));
        request_.bundleFile = rest.first();
        return true;
    }
    return fail(QStringLiteral("Unknown command \"%1\": read, write, reset, restore, history, report, doctor or bundle.").arg(command));
}

bool CommandLine::takeOptions()
{
    const CommandKind c = request_.command;
    const auto onlyFor = [this](const QCommandLineOption &option, bool allowed, const char *commands) {
        if (parser_.isSet(option) && !allowed)
            return fail(QStringLiteral("--%1 is only for %2.").arg(option.names().first(), QLatin1StringView(commands)));
        return true;
    };
    const bool talksToModule = c == CommandKind::Read || c == CommandKind::Write || c == CommandKind::Reset
                               || c == CommandKind::Restore;
    const bool writesImage = c == CommandKind::Write || c == CommandKind::Restore;
    if (!onlyFor(timeout_, talksToModule || c == CommandKind::History || c == CommandKind::Doctor,
                 "read, write, reset, restore, history and doctor")
        || !onlyFor(tubeType_, writesImage, "write and restore")
        || !onlyFor(notes_, writesImage || c == CommandKind::Report, "write, restore and report")
        || !onlyFor(ampName_, writesImage || c == CommandKind::Reset, "write, reset and restore")
        || !onlyFor(serial_, c == CommandKind::History || c == CommandKind::Report || c == CommandKind::Bundle,
                    "history, report and bundle")
        || !onlyFor(profile_, c == CommandKind::Write, "write") || !onlyFor(expectSerial_, c == CommandKind::Write, "write")
        || !onlyFor(json_, c != CommandKind::Report && c != CommandKind::Bundle, "read, write, reset, restore, history and doctor")
        || !onlyFor(pdf_, c == CommandKind::Report, "report")
        || !onlyFor(counters_, c == CommandKind::Restore, "restore")
        || !onlyFor(otherModule_, c == CommandKind::Restore, "restore")
        || !onlyFor(noRecord_, c == CommandKind::Write || c == CommandKind::Reset || c == CommandKind::Restore,
                    "write, reset and restore")
        || !onlyFor(csv_, c == CommandKind::History, "history") || !onlyFor(read_, c == CommandKind::Doctor, "doctor"))
        return false;
    if (c == CommandKind::Report && (!parser_.isSet(serial_) || !parser_.isSet(pdf_)))
        return fail(QStringLiteral("report needs --serial NUMBER and --pdf FILE."));
    request_.rollBackCounters = parser_.isSet(counters_);
    request_.otherModule = parser_.isSet(otherModule_);
    request_.readModule = parser_.isSet(read_);

    request_.json = parser_.isSet(json_);
    request_.noRecord = parser_.isSet(noRecord_);
    request_.csv = parser_.isSet(csv_);
    if (request_.csv && request_.json)
        return fail(QStringLiteral("--csv and --json cannot be given together."));
    request_.simulate = parser_.isSet(simulate_);
    request_.image = parser_.value(image_);
    if (parser_.isSet(image_) && !request_.simulate)
        return fail(QStringLiteral("--image is only for the simulated module: add --simulate."));
    if (c == CommandKind::History)
        request_.timeoutMs = -1; // reading the history file is bounded only when asked
    if (parser_.isSet(timeout_)) {
        bool ok = false;
        const double seconds = parser_.value(timeout_).toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 86'400)
            return fail(QStringLiteral("--timeout wants a number of seconds above 0, not \"%1\".").arg(parser_.value(timeout_)));
        request_.timeoutMs = int(std::lround(seconds * 1000));
    }
    for (const QString &given : parser_.values(tubeType_)) {
        const QStringList parts = given.split(u'=');
        bool tubeOk = false;
        const int tube = parts.size() == 2 ? parts[0].toInt(&tubeOk) : 0;
        const std::optional<int> type = parts.size() == 2 ? tubeTypeOfWord(parts[1].trimmed()) : std::nullopt;
        if (!tubeOk || !type || tube < 1 || tube > 4)
            return fail(QStringLiteral("--tube-type wants TUBE=TYPE with a tube 1-4 and a type by name or number (%1), "
                                       "not \"%2\".")
                            .arg(tubeTypeList(), given));
        request_.tubeTypes[tube - 1] = *type;
        request_.tubeTypeGiven[tube - 1] = true;
    }
    if (parser_.isSet(notes_))
        request_.notes = parser_.value(notes_);
    if (parser_.isSet(ampName_))
        request_.ampName = parser_.value(ampName_);
    const auto serialOf = [this](const QCommandLineOption &option, std::optional<int> &into) {
        if (!parser_.isSet(option))
            return true;
        bool ok = false;
        const int serial = parser_.value(option).toInt(&ok);
        if (!ok || serial < 0)
            return fail(QStringLiteral("--%1 wants a serial number, not \"%2\".")
                            .arg(option.names().first(), parser_.value(option)));
        into = serial;
        return true;
    };
    if (!serialOf(serial_, request_.serial) || !serialOf(expectSerial_, request_.expectSerial))
        return false;
    if (parser_.isSet(profile_))
        request_.profile = parser_.value(profile_);
    request_.pdf = parser_.value(pdf_);
    return true;
}
