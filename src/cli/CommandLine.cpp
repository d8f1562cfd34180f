#include "CommandLine.h"

#include "settings/TubeRanges.h"

#include <QCoreApplication>
#include <QSet>
#include <cmath>

namespace {

QString writableKeys()
{
    QStringList keys;
    for (const named::NamedValue &row : named::kNamedValues)
        if (row.kind == named::Kind::Setting)
            keys.append(QString::fromLatin1(row.key));
    return keys.join(u", ");
}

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
               "  reset COUNTER            read the module, clear one counter, write, read back\n"
               "  history                  print the history records, newest first\n\n"
               "Settings (write): %1\n"
               "Counters (reset): %2\n"
               "Tube types (--tube-type): 0 is no type, 1-%3 the types in the window's order.\n\n"
               "Exit status: 0 success, 1 refused by a check, 2 programmer or module failure, "
               "3 file error (hex file, history, home folder, lock), 64 wrong command line.")
        .arg(writableKeys(), counterKeys())
        .arg(kTubeTypeCount - 1);
}

} // namespace

CommandLine::CommandLine()
    : help_(parser_.addHelpOption()),
      version_(parser_.addVersionOption()),
      simulate_(QStringLiteral("simulate"),
                QStringLiteral("Run on the simulated module (halvorix-pk2cmd-sim beside the tool) unless "
                               "HALVORIX_PK2CMD names a programmer.")),
      json_(QStringLiteral("json"), QStringLiteral("Print one JSON document instead of text.")),
      timeout_(QStringLiteral("timeout"),
               QStringLiteral("Give up when the module has not answered within this many seconds (default 60)."),
               QStringLiteral("seconds")),
      tubeType_(QStringLiteral("tube-type"),
                QStringLiteral("write: the tube type of a tube, e.g. 2=3 (repeat for each tube; default no type)."),
                QStringLiteral("tube=index")),
      notes_(QStringLiteral("notes"), QStringLiteral("write: the notes of the history record."), QStringLiteral("text")),
      ampName_(QStringLiteral("amp-name"),
               QStringLiteral("write, reset: the amplifier name of the history record (default: the name the "
                              "history holds for the serial number)."),
               QStringLiteral("text")),
      serial_(QStringLiteral("serial"), QStringLiteral("history: only the records of this serial number."),
              QStringLiteral("number"))
{
    parser_.setApplicationDescription(description());
    parser_.addOptions({simulate_, json_, timeout_, tubeType_, notes_, ampName_, serial_});
    parser_.addPositionalArgument(QStringLiteral("command"), QStringLiteral("read, write, reset or history"),
                                  QStringLiteral("command [words...]"));
}

bool CommandLine::fail(const QString &error)
{
    error_ = error;
    return false;
}

bool CommandLine::parse(const QStringList &arguments)
{
    if (!parser_.parse(arguments))
        return fail(parser_.errorText());
    if (helpAsked() || versionAsked())
        return true;
    return takeCommandWords(parser_.positionalArguments()) && takeOptions();
}

bool CommandLine::takeCommandWords(const QStringList &words)
{
    if (words.isEmpty())
        return fail(QStringLiteral("No command given: read, write, reset or history."));
    const QString &command = words.first();
    const QStringList rest = words.mid(1);
    if (command == u"read" || command == u"history") {
        request_.command = command == u"read" ? CommandKind::Read : CommandKind::History;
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
        if (rest.isEmpty())
            return fail(QStringLiteral("write needs at least one KEY=VALUE: %1.").arg(writableKeys()));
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
    return fail(QStringLiteral("Unknown command \"%1\": read, write, reset or history.").arg(command));
}

bool CommandLine::takeOptions()
{
    const CommandKind c = request_.command;
    const auto onlyFor = [this](const QCommandLineOption &option, bool allowed, const char *commands) {
        if (parser_.isSet(option) && !allowed)
            return fail(QStringLiteral("--%1 is only for %2.").arg(option.names().first(), QLatin1StringView(commands)));
        return true;
    };
    if (!onlyFor(timeout_, c != CommandKind::History, "read, write and reset")
        || !onlyFor(tubeType_, c == CommandKind::Write, "write") || !onlyFor(notes_, c == CommandKind::Write, "write")
        || !onlyFor(ampName_, c == CommandKind::Write || c == CommandKind::Reset, "write and reset")
        || !onlyFor(serial_, c == CommandKind::History, "history"))
        return false;

    request_.json = parser_.isSet(json_);
    request_.simulate = parser_.isSet(simulate_);
    if (parser_.isSet(timeout_)) {
        bool ok = false;
        const double seconds = parser_.value(timeout_).toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 86'400)
            return fail(QStringLiteral("--timeout wants a number of seconds above 0, not \"%1\".").arg(parser_.value(timeout_)));
        request_.timeoutMs = int(std::lround(seconds * 1000));
    }
    for (const QString &given : parser_.values(tubeType_)) {
        const QStringList parts = given.split(u'=');
        bool tubeOk = false, typeOk = false;
        const int tube = parts.size() == 2 ? parts[0].toInt(&tubeOk) : 0;
        const int type = parts.size() == 2 ? parts[1].toInt(&typeOk) : 0;
        if (!tubeOk || !typeOk || tube < 1 || tube > 4 || type < 0 || type >= kTubeTypeCount)
            return fail(QStringLiteral("--tube-type wants TUBE=INDEX with a tube 1-4 and an index 0-%1, not \"%2\".")
                            .arg(kTubeTypeCount - 1)
                            .arg(given));
        request_.tubeTypes[tube - 1] = type;
    }
    if (parser_.isSet(notes_))
        request_.notes = parser_.value(notes_);
    if (parser_.isSet(ampName_))
        request_.ampName = parser_.value(ampName_);
    if (parser_.isSet(serial_)) {
        bool ok = false;
        const int serial = parser_.value(serial_).toInt(&ok);
        if (!ok || serial < 0)
            return fail(QStringLiteral("--serial wants a serial number, not \"%1\".").arg(parser_.value(serial_)));
        request_.serial = serial;
    }
    return true;
}
