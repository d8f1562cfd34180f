#include "SaveFloor.h"

#include "BenchApp.h"

#include "controller/PageContext.h"
#include "eeprom/DumpReader.h"
#include "programmer/ProgrammerCommands.h"
#include "settings/NamedValues.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"
#include "ui/PageLayout.h"
#include "ui/ValueLabels.h"
#include "ui_DevicePage.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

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

// Runs the simulator through the event loop as the program does (output merged, read as it
// comes); its whole output, or nothing when it did not end.
std::optional<QString> runThroughLoop(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QString output;
    bool ended = false;
    QEventLoop loop;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop,
                     [&] { output += QString::fromUtf8(child.readAllStandardOutput()); });
    QObject::connect(&child, &QProcess::finished, &loop, [&] {
        output += QString::fromUtf8(child.readAllStandardOutput());
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    child.start(QStringLiteral(HALVORIX_SIM_PATH), arguments, QIODevice::ReadOnly);
    loop.exec();
    return ended ? std::optional(output) : std::nullopt;
}

} // namespace

struct SaveFloor::Window {
    MainWindow window;
    Ui::DeviceForm form;
    std::vector<std::pair<QLineEdit *, const named::NamedValue *>> fields;
    std::vector<QWidget *> actions;
};

SaveFloor::SaveFloor(QSize size) : window_(std::make_unique<Window>())
{
    Window &w = *window_;
    FormPage &page = *w.window.ui.tabDevice;
    page.setForm([&w](QWidget *content) {
        w.form.setupUi(content);
        applyValueLabels(w.form, content);
        scrollDevicePage(w.form);
    });
    page.build();
    w.window.ui.tabMain->setCurrentIndex(PageContext::kDevicePage);
    for (const named::NamedValue &row : named::kNamedValues)
        if (auto *edit = row.control && row.field ? page.content()->findChild<QLineEdit *>(QLatin1StringView(row.control)) : nullptr)
            w.fields.emplace_back(edit, &row);
    for (const char *name : kActionControls)
        if (auto *control = w.window.findChild<QWidget *>(QLatin1StringView(name)))
            w.actions.push_back(control);
    w.window.resize(size);
    w.window.show();
}

SaveFloor::~SaveFloor() = default;

std::optional<double> SaveFloor::save(const QString &hexFile, const QString &historyFile)
{
    Window &w = *window_;
    QLineEdit &message = *w.window.ui.txtMessage;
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
    for (const auto &[edit, row] : w.fields)
        if (const QString text = QString::number(named::valueOf(image, *row)); edit->text() != text)
            edit->setText(text);
    for (QWidget *control : w.actions)
        control->setEnabled(true);
    message.setText(QStringLiteral("Connected"));
    const BenchClock::time_point shown = BenchClock::now();
    settleWindow(); // its quiet wait comes after the last frame and is not counted
    return std::chrono::duration<double>(std::max(shown, BenchApplication::lastFrameEnd) - start).count();
}
