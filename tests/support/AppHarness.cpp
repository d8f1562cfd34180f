#include "support/AppHarness.h"

#include "base/SystemLog.h"
#include "controller/ProgrammerStart.h"
#include "support/SimulatedModule.h"
#include "ui/FormPage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstdio>

// The request is recorded first, whichever way the answer comes. With showWith set, whileOpen does
// not run and the queued answers stay untouched. With answers holding 2, the first alert returns 2
// and the next falls back to 1.
int RecordingAlerts::runAlert(const AlertRequest &request)
{
    asked.append(request);
    if (showWith)
        return showWith->runAlert(request);
    if (whileOpen)
        whileOpen();
    return answers.isEmpty() ? 1 : answers.takeFirst();
}

bool RecordingAlerts::presentError(const AppError &error)
{
    errors.append(error);
    return recoverErrors;
}

QString RecordingAlerts::chooseFileToOpen(const FileRequest &request)
{
    filesAsked.append(request);
    return filesChosen.isEmpty() ? QString() : filesChosen.takeFirst();
}

// Draws on the same queue as the open dialog, so a test lists its paths in the order both kinds of
// dialog will appear.
QString RecordingAlerts::chooseFileToSave(const FileRequest &request)
{
    savesAsked.append(request);
    return filesChosen.isEmpty() ? QString() : filesChosen.takeFirst();
}

QStringList RecordingAlerts::messages() const
{
    QStringList out;
    for (const AlertRequest &request : asked)
        out.append(request.message);
    return out;
}

namespace {

// The headless platform plugin says on every shown window that it "does not support" a window
// manager request; hundreds of those would bury a failing test's own messages.
QtMessageHandler qtTestHandler = nullptr;

void dropPlatformNotices(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1StringView("This plugin does not support")))
        return;
    if (qtTestHandler)
        qtTestHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void quietPlatformNotices()
{
    // The static initialiser runs once per process. A second installation would get
    // dropPlatformNotices back as the earlier handler, which would then call itself without end.
    static const bool installed = [] {
        qtTestHandler = qInstallMessageHandler(dropPlatformNotices);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

AppHarness::AppHarness()
{
    quietPlatformNotices();
    const QString root = home.path();
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/.config")).toUtf8());
    qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
    qputenv("PK2CMD_SIM_STATE", (root + QStringLiteral("/sim/module.hex")).toUtf8());
    qputenv("PK2CMD_SIM_LOG", (root + QStringLiteral("/sim/calls.log")).toUtf8());
    qunsetenv("PK2CMD_SIM_FAULT");
    qunsetenv("PK2CMD_SIM_DELAY_MS");
    QDir().mkpath(root + QStringLiteral("/sim"));
    setSystemLogSink([this](const QString &line) { systemLogLines.append(line); });
    build();
}

void AppHarness::restart()
{
    // The controller was given a plain pointer to the window, so it goes first. The counters and
    // recorded alerts carry on across the restart.
    controller.reset();
    window.reset();
    build();
    start();
}

void AppHarness::build()
{
    window = std::make_unique<MainWindow>();
    controller = std::make_unique<HalvorixAppDelegate>(window.get(), alerts);
    // Silent and restricted, whatever the build chose; a test changes either before it starts.
    controller->setDiagnosticLevels({});
    controller->setRestrictions(Restrictions::restricted());
    controller->quitApplication = [this] { ++quitRequests; };
    // Beside the tests there is no simulator: the start page offers the build tree's.
    controller->programmerStart().setSimulator(QStringLiteral(HALVORIX_SIM_PATH));
    QObject::connect(controller.get(), &HalvorixAppDelegate::runFinished, [this] { ++runsFinished; });
}

AppHarness::~AppHarness()
{
    controller.reset();
    window.reset();
    // The sink captures this harness, so it is replaced before the object goes, but after window
    // and controller, whose last lines are still caught.
    setSystemLogSink({});
    qunsetenv("PK2CMD_SIM_FAULT");
}

void AppHarness::start()
{
    controller->awakeFromNib();
    window->show();
}

void AppHarness::buildPages() const
{
    for (FormPage *page : window->findChildren<FormPage *>())
        page->build();
}

Control &AppHarness::control(const QString &name) const
{
    Control *control = device().page().outlet(name);
    if (!control)
        qFatal("The device page has no control named %s", qPrintable(name));
    return *control;
}

std::array<ComboBox *, 4> AppHarness::tubeTypes() const
{
    return {&tubeType(0), &tubeType(1), &tubeType(2), &tubeType(3)};
}

bool AppHarness::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Counts from the moment of the call: a run that finished earlier does not satisfy it, so do not
// pump the event loop between starting a run and waiting.
bool AppHarness::waitForRun(int timeoutMs)
{
    const int before = runsFinished;
    return waitUntil([&] { return runsFinished > before; }, timeoutMs);
}

bool AppHarness::connectModule(int timeoutMs)
{
    // Taken before the click, so a run that ends while the click is handled still counts. The
    // result says that a run was judged, not that the module could be read.
    const int before = runsFinished;
    window->ui.sleuthButton->click();
    return waitUntil([&] { return runsFinished > before; }, timeoutMs);
}

QString AppHarness::homeFile(const QString &name) const { return home.filePath(name); }

QByteArray AppHarness::readHomeFile(const QString &name) const
{
    QFile file(homeFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void AppHarness::writeHomeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(homeFile(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(homeFile(name)));
    file.write(bytes);
}

QByteArray AppHarness::moduleBytes() const
{
    // A read through the simulator itself, so the test sees what the module holds.
    QProcess sim;
    sim.start(QStringLiteral(HALVORIX_SIM_PATH), {QStringLiteral("/PPIC16F883"), QStringLiteral("-GE0-7F")});
    sim.waitForFinished(10000);
    const QString out = QString::fromUtf8(sim.readAll());
    QByteArray bytes;
    const qsizetype header = out.indexOf(QStringLiteral("EEData Memory"));
    if (header < 0)
        return bytes;
    // Text ahead of the heading is cut off. A row counts when its fifth character is a blank:
    // "0010 41 FF" gives the bytes 0x41 and 0xFF, while the heading itself has a letter there and
    // is passed over.
    for (const QString &line : out.mid(header).split(u'\n')) {
        if (line.size() < 5 || line[4] != u' ')
            continue;
        for (const QString &value : line.mid(5).split(u' ', Qt::SkipEmptyParts))
            bytes.append(char(value.toUInt(nullptr, 16)));
    }
    return bytes;
}

void AppHarness::setModuleBytes(const QByteArray &bytes) const
{
    simulated::writeModule(home.path(), bytes);
}

void AppHarness::setFault(const QString &fault)
{
    simulated::setFault(fault);
}

QList<QStringList> AppHarness::programmerCalls() const
{
    return simulated::calls(home.path());
}
