#include "support/SessionHarness.h"

#include "base/Diagnostics.h"
#include "support/SimulatedModule.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <unistd.h>

SessionHarness::SessionHarness()
{
    applyDiagnosticLevels({});
    const QString root = home.path();
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/.local/share")).toUtf8());
    qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
    qputenv("PK2CMD_SIM_STATE", (root + QStringLiteral("/sim/module.hex")).toUtf8());
    qunsetenv("PK2CMD_SIM_LOG");
    qunsetenv("PK2CMD_SIM_FAULT");
    qunsetenv("PK2CMD_SIM_DELAY_MS");
    QDir().mkpath(root + QStringLiteral("/sim"));
    // The first run creates the factory module; only the session's runs are logged after it.
    simulatorOutput({QStringLiteral("/PPIC16F883"), QStringLiteral("-GE0-7F")});
    qputenv("PK2CMD_SIM_LOG", (root + QStringLiteral("/sim/calls.log")).toUtf8());

    session_ = std::make_unique<ModuleSession>(SessionFiles::inHome());
    if (session_->history().seed().action != SeedOutcome::Seeded)
        qFatal("could not seed the history file");
    ModuleSession *s = session_.get();
    QObject::connect(&s->runs(), &SessionRuns::stateChanged, [this](RunState state) {
        states.append(state);
        events.append(QStringLiteral("state"));
    });
    QObject::connect(&s->runs(), &SessionRuns::runStarted, [this](const QStringList &command) {
        starts.append(command);
        events.append(QStringLiteral("start"));
    });
    QObject::connect(&s->runs(), &SessionRuns::outputAppended, [this](const QString &chunk) {
        chunks.append(chunk);
        events.append(QStringLiteral("output"));
    });
    QObject::connect(&s->runs(), &SessionRuns::runEnded, [this](const RunEnd &end) {
        ends.append(end);
        events.append(QStringLiteral("end"));
    });
    QObject::connect(s, &ModuleSession::imageRead, [this] {
        ++imagesRead;
        events.append(QStringLiteral("image"));
    });
    QObject::connect(&s->history(), &SessionHistory::recordWritten, [this](const QString &record) { records.append(record); });
}

SessionHarness::~SessionHarness()
{
    // The session goes while the environment is still the one it ran with; after that, settings a
    // test may have changed are put back.
    session_.reset();
    qunsetenv("PK2CMD_SIM_FAULT");
    qunsetenv("PK2CMD_SIM_DELAY_MS");
    qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
}

bool SessionHarness::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool SessionHarness::waitForRunEnd(int timeoutMs)
{
    const qsizetype before = ends.size();
    return waitUntil([&] { return ends.size() > before; }, timeoutMs);
}

bool SessionHarness::readModule()
{
    const qsizetype before = ends.size();
    session_->runs().read();
    return waitUntil([&] { return ends.size() > before; }) && ends.last().dump == RunEnd::Accepted;
}

QString SessionHarness::homeFile(const QString &name) const { return home.filePath(name); }

QByteArray SessionHarness::readHomeFile(const QString &name) const
{
    QFile file(homeFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString SessionHarness::topRecord() const
{
    // Without a line break, indexOf() gives -1 and left(-1) an empty array, so an unfinished first
    // line comes back as an empty string.
    const QByteArray text = historyFile();
    return QString::fromUtf8(text.left(text.indexOf('\n')));
}

QByteArray SessionHarness::moduleBytes() const
{
    // The simulator keeps 16 lines of 8 hex bytes.
    QByteArray bytes;
    // Reads the state file instead of starting the simulator, so the check adds no call to the
    // log. simplified() turns line breaks into blanks, and one split then yields the values.
    const QByteArray text = readHomeFile(QStringLiteral("sim/module.hex"));
    for (const QByteArray &value : text.simplified().split(' '))
        if (!value.isEmpty())
            bytes.append(char(value.toUInt(nullptr, 16)));
    if (bytes.size() != 128)
        qFatal("the simulated module's state file does not hold 128 bytes");
    return bytes;
}

void SessionHarness::setModuleBytes(const QByteArray &bytes) const
{
    simulated::writeModule(home.path(), bytes);
}

void SessionHarness::setFault(const QString &fault)
{
    simulated::setFault(fault);
}

QList<QStringList> SessionHarness::programmerCalls() const
{
    return simulated::calls(home.path());
}

QByteArray SessionHarness::simulatorOutput(const QStringList &arguments)
{
    QProcess sim;
    // Set before the start, so error output is in the result too. waitForFinished() also fails
    // when the program cannot be started.
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(HALVORIX_SIM_PATH), arguments);
    if (!sim.waitForFinished(20000))
        qFatal("the simulator did not answer");
    return sim.readAll();
}

bool SessionHarness::hasChildProcess()
{
    const QString me = QString::number(::getpid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid[0].isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process can end between the listing and this open; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        // For "12 (a b) S 7 ..." the text after the last parenthesis splits into "S", "7" and so
        // on, so rest[1] is the parent's process id.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1] == me.toLatin1())
            return true;
    }
    return false;
}

EepromImage imageOf(const QByteArray &moduleBytes)
{
    EepromImage image{};
    // Bytes past 128 are ignored, and cells the loop does not reach keep the 0 from the
    // initialiser.
    for (qsizetype i = 0; i < moduleBytes.size() && i < 128; ++i)
        image[std::size_t(i)] = quint8(moduleBytes[i]);
    return image;
}
