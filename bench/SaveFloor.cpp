#include "SaveFloor.h"

#include "BenchApp.h"
#include "FloorWindow.h"

#include "eeprom/DumpReader.h"
#include "programmer/ProgrammerCommands.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <fcntl.h>
#include <unistd.h>

std::optional<double> twoSyncsAlone(const QString &historyFile)
{
    QFile history(historyFile);
    if (!history.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = history.readAll();
    const QByteArray folder = QFile::encodeName(QFileInfo(historyFile).absolutePath());
    const QByteArray temp = folder + "/.bench-sync.tmp", copy = folder + "/.bench-sync.txt", log = folder + "/.bench-sync.log";
    const QByteArray line(120, 'x');
    const BenchClock::time_point start = BenchClock::now();
    const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = out >= 0 && ::write(out, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fdatasync(out) == 0;
    ok = out >= 0 && ::close(out) == 0 && ok && ::rename(temp.constData(), copy.constData()) == 0;
    const int appended = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ok = ok && appended >= 0 && ::write(appended, line.constData(), size_t(line.size())) == line.size()
         && ::fdatasync(appended) == 0;
    if (appended >= 0)
        ::close(appended);
    return ok ? std::optional(secondsSince(start)) : std::nullopt;
}

namespace {

// The device page's controls a Save disables until the read-back, as the program names them.
constexpr const char *kActionControls[] = {
    "btnSave",   "btnHistory", "btnRefresh", "btnDisconnect", "btnResetDWA", "btnResetTSH", "btnResetF1",
    "btnResetF2", "btnResetF3", "btnResetF4", "btnEditAmpName", "txtBCAP1", "txtBCAP2", "txtBCAP3",
    "txtBCAP4",  "btnIndBCAP", "cbTubeType1", "cbTubeType2", "cbTubeType3", "cbTubeType4", "txtBCI1",
    "txtBCI2",   "txtBCI3",    "txtBCI4",    "btnIndBCI",     "txtAT",       "txtFT",       "txtFC1",
    "txtFC2",    "btnEditFC",  "txtAmpName",
};

} // namespace

struct SaveFloor::Window {
    explicit Window(QSize size) : floor(size) {}
    FloorWindow floor;
    std::vector<QWidget *> actions;
};

SaveFloor::SaveFloor(QSize size) : window_(std::make_unique<Window>(size))
{
    for (const char *name : kActionControls)
        if (auto *control = window_->floor.window.findChild<QWidget *>(QLatin1StringView(name)))
            window_->actions.push_back(control);
}

SaveFloor::~SaveFloor() = default;

std::optional<double> SaveFloor::save(const QString &hexFile, const QString &historyFile)
{
    Window &w = *window_;
    QLineEdit &message = *w.floor.window.ui.txtMessage;
    message.setText(QStringLiteral("Connected"));
    settleWindow();
    const BenchClock::time_point start = BenchClock::now();
    BenchApplication::lastFrameEnd = start;
    for (QWidget *control : w.actions)
        control->setEnabled(false);
    message.setText(QStringLiteral("Updating Device"));
    message.repaint();
    if (!twoSyncsAlone(historyFile)
        || !runThroughLoop(programmer::argumentsFor(programmer::Command::ProgramHexFile, hexFile)))
        return std::nullopt;
    const std::optional<QString> read = runThroughLoop(programmer::argumentsFor(programmer::Command::ReadAll));
    EepromImage image{};
    if (!read || !eeprom::readDump(*read, image))
        return std::nullopt;
    w.floor.fill(image);
    for (QWidget *control : w.actions)
        control->setEnabled(true);
    message.setText(QStringLiteral("Connected"));
    const BenchClock::time_point shown = BenchClock::now();
    settleWindow(); // its quiet wait comes after the last frame and is not counted
    return std::chrono::duration<double>(std::max(shown, BenchApplication::lastFrameEnd) - start).count();
}
