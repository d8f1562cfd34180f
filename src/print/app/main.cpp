// halvorix-report: writes a module's service report as PDF from the files alone (the history,
// the backups, the verification and tube-type logs, the shop's details in the program's
// settings). halvorix-cli runs it for its report command, so the tool itself needs no Qt Gui.
#include "ExitCode.h"

#include "ReportDocument.h"
#include "base/RuntimeFolder.h"
#include "report/ReportSources.h"
#include "report/ShopSettings.h"
#include "session/ModuleSession.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <cstdio>

namespace {

void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    // A report needs fonts, not a display: a bench without one lays it out off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    provideRuntimeFolder(); // started from a console, before Qt looks for it
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvorix-report"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALVORIX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the service report of a module as PDF."));
    const QCommandLineOption serialOption(QStringLiteral("serial"), QStringLiteral("The module's serial number."),
                                          QStringLiteral("number"));
    const QCommandLineOption pdfOption(QStringLiteral("pdf"), QStringLiteral("The PDF file to write."),
                                       QStringLiteral("file"));
    const QCommandLineOption notesOption(QStringLiteral("notes"),
                                         QStringLiteral("The notes of this visit (default: the notes of today's "
                                                        "history records of the module)."),
                                         QStringLiteral("text"));
    parser.addOptions({serialOption, pdfOption, notesOption});
    parser.addHelpOption();
    parser.addVersionOption();
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        say(parser.errorText().isEmpty() ? QStringLiteral("halvorix-report takes no words.") : parser.errorText());
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(ExitSuccess);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    bool ok = false;
    const int serial = parser.value(serialOption).toInt(&ok);
    if (!ok || serial < 0 || !parser.isSet(pdfOption)) {
        say(QStringLiteral("halvorix-report needs --serial NUMBER and --pdf FILE."));
        return ExitUsage;
    }

    const ModuleSession session; // for the files' places only; it runs nothing
    ReportSources sources = reportSourcesFromFiles(serial, ReportFiles::of(session), QDateTime::currentDateTime());
    if (!sources.current && sources.records.isEmpty()) {
        say(QStringLiteral("Nothing is known of serial number %1: no image of it is kept and the history holds no "
                           "record of it. No report was written.")
                .arg(serial));
        return ExitRefused;
    }
    sources.shop = readShopDetails();
    if (parser.isSet(notesOption))
        sources.notes = parser.value(notesOption);
    QString error;
    if (!writeReportPdf(serviceReport(sources), parser.value(pdfOption), &error)) {
        say(error);
        return ExitFile;
    }
    return ExitSuccess;
}
