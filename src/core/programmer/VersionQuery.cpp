#include "programmer/VersionQuery.h"

#include "programmer/ProgrammerQueue.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace programmer {

namespace {

// "Executable Version:    1.20.00": the value after the label, on a line of its own.
QString valueAfter(const QString &output, const QString &label)
{
    // The lazy capture leaves trailing blanks and a carriage return to the part after it, so
    // "Executable Version:    1.20.00  " gives "1.20.00". The label is escaped to be matched
    // literally. A missing label and a label with nothing after it both give an empty string.
    const QRegularExpression line(QStringLiteral("^%1:[ \\t]*(.*?)[ \\t\\r]*$").arg(QRegularExpression::escape(label)),
                                  QRegularExpression::MultilineOption);
    return line.match(output).captured(1);
}

ProgrammerCheck withText(ProgrammerCheck::Result result, const QString &text)
{
    ProgrammerCheck check;
    check.result = result;
    check.text = text;
    return check;
}

} // namespace

ProgrammerCheck checkingProgrammer(const QString &path)
{
    return withText(ProgrammerCheck::Result::Checking, QStringLiteral("Checking the programmer %1 …").arg(path));
}

std::optional<ProgrammerCheck> checkProgrammerFile(const QString &path, const QString &howToChoose)
{
    const QFileInfo file(path);
    if (!file.exists())
        return withText(ProgrammerCheck::Result::Missing,
                        QStringLiteral("No programmer at %1. Install pk2cmd there, or %2.").arg(path, howToChoose));
    if (!file.isFile() || !file.isExecutable())
        return withText(ProgrammerCheck::Result::NotExecutable,
                        QStringLiteral("The programmer %1 cannot be run: it is not an executable file. Install "
                                       "pk2cmd there, or %2.")
                            .arg(path, howToChoose));
    // No result means that the file can be tried, not that it is pk2cmd; judgeVersionAnswer
    // decides that from its output.
    return std::nullopt;
}

ProgrammerCheck judgeVersionAnswer(const QString &path, const QString &output, bool answeredInTime,
                                   const QString &howToChoose)
{
    // A query cut off at the limit is no answer, whatever it printed before.
    if (!answeredInTime)
        return withText(ProgrammerCheck::Result::NoAnswer,
                        QStringLiteral("The programmer %1 did not answer its version query in time and was stopped: "
                                       "unplug the PICkit 2 from USB, plug it in again, and start the program again.")
                            .arg(path));
    const QString version = valueAfter(output, QStringLiteral("Executable Version"));
    if (version.isEmpty())
        return withText(ProgrammerCheck::Result::NoAnswer,
                        QStringLiteral("%1 does not answer the programmer's version query (-?V): is it pk2cmd? "
                                       "Install pk2cmd, or %2.")
                            .arg(path, howToChoose));
    ProgrammerCheck check;
    check.result = ProgrammerCheck::Result::Found;
    check.version = version;
    check.firmware = valueAfter(output, QStringLiteral("OS Firmware Version"));
    // Without a programmer on USB pk2cmd prints its words in place of a version number.
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)+$"));
    // A value such as "2.32.00" counts as a connected device; words, a lone "2" or an empty value
    // do not.
    check.onUsb = number.match(check.firmware).hasMatch();
    if (check.onUsb)
        check.text = QStringLiteral("Programmer found: %1, version %2, PICkit 2 firmware %3.")
                         .arg(path, version, check.firmware);
    else
        check.text = QStringLiteral("Programmer found: %1, version %2. It finds no PICkit 2 on USB (%3): plug it in "
                                    "before reading the module.")
                         .arg(path, version, check.firmware.isEmpty() ? QStringLiteral("no firmware version")
                                                                      : check.firmware);
    return check;
}

VersionQuery::VersionQuery(ProgrammerQueue &queue, QObject *parent) : QObject(parent), queue_(&queue) {}

VersionQuery::~VersionQuery()
{
    if (queue_)
        queue_->withdraw(this);
}

void VersionQuery::start(const QString &path, const QString &howToChoose, int timeLimitMs)
{
    if (!queue_)
        return;
    queue_->withdraw(this);
    path_ = path;
    howToChoose_ = howToChoose;
    timeLimitMs_ = timeLimitMs;
    asked_ = true;
    const int ask = ++asks_;
    if (const std::optional<ProgrammerCheck> refused = checkProgrammerFile(path, howToChoose)) {
        QMetaObject::invokeMethod(this, [this, ask, check = *refused] {
            if (ask != asks_)
                return;
            asked_ = false;
            emit answered(check);
        }, Qt::QueuedConnection);
        return;
    }
    queue_->ask(this);
}

void VersionQuery::takeAnswer(const QString &output, bool answeredInTime, bool failedToStart, bool outputOverflowed)
{
    asked_ = false;
    ++asks_;
    if (failedToStart) {
        emit answered(withText(ProgrammerCheck::Result::NoAnswer,
                               QStringLiteral("%1. Install pk2cmd there, or %2.").arg(output.trimmed(), howToChoose_)));
        return;
    }
    if (outputOverflowed) {
        emit answered(withText(ProgrammerCheck::Result::NoAnswer,
                               QStringLiteral("%1 printed far more than a version query's answer and was stopped: is it "
                                              "pk2cmd? Install pk2cmd, or %2.")
                                   .arg(path_, howToChoose_)));
        return;
    }
    emit answered(judgeVersionAnswer(path_, output, answeredInTime, howToChoose_));
}

} // namespace programmer
