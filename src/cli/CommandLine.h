#pragma once
// The tool's command line: which command, its words and options, checked for what each
// command accepts before anything is touched.
#include "eeprom/FieldMap.h"
#include "settings/NamedValues.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

enum class CommandKind { Read, Write, Reset, History, Report, Restore, Doctor, Bundle };

struct Request {
    CommandKind command = CommandKind::Read;
    bool json = false;
    bool simulate = false; // --simulate: the simulated module unless HALVORIX_PK2CMD names a programmer
    QString image;         // --image: with --simulate, the simulated module starts from this file
    int timeoutMs = 60'000; // the whole command's; history: none (-1) unless given
    // write
    QList<std::pair<const named::NamedValue *, int>> values; // in the order given
    std::array<int, 4> tubeTypes{};                           // 0: no type
    std::array<bool, 4> tubeTypeGiven{};                      // given by --tube-type (wins over a profile)
    std::optional<QString> profile;                           // a settings profile's file, under the values
    std::optional<int> expectSerial;                          // refuse a module with another serial number
    std::optional<QString> notes;
    // write and reset
    std::optional<QString> ampName;
    // reset
    eeprom::Counter counter = eeprom::Counter::TSH;
    // history, report and bundle
    std::optional<int> serial;
    // report
    QString pdf;
    // restore
    QString restoreFile;
    // bundle
    QString bundleFile;
    bool rollBackCounters = false; // the file's running counters go to the module too
    bool noRecord = false;         // write, reset, restore: no history record, even when the history cannot take one
    bool csv = false;              // history: every record as the window's CSV export
    bool otherModule = false;      // a file of another serial number is written all the same
    bool readModule = false;       // doctor: also read the module
};

class CommandLine
{
public:
    CommandLine();
    // Parses the arguments (the program's name first). On false, error() says what is wrong.
    bool parse(const QStringList &arguments);
    bool helpAsked() const { return parser_.isSet(help_); }
    bool versionAsked() const { return parser_.isSet(version_); }
    QString helpText() const { return parser_.helpText(); }
    const Request &request() const { return request_; }
    const QString &error() const { return error_; }

private:
    bool fail(const QString &error);
    bool takeCommandWords(const QStringList &words);
    bool takeOptions();

    QCommandLineParser parser_;
    QCommandLineOption help_, version_, simulate_, image_, json_, timeout_, tubeType_, notes_, ampName_, serial_, profile_,
        expectSerial_, pdf_, counters_, otherModule_, noRecord_, csv_, read_;
    Request request_;
    QString error_;
};
