#include "ReadFloor.h"

#include "BenchApp.h"

#include "controller/PageContext.h"
#include "eeprom/DumpReader.h"
#include "settings/NamedValues.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"
#include "ui/PageLayout.h"
#include "ui/ValueLabels.h"
#include "ui_DevicePage.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

struct ReadFloor::Window {
    MainWindow window;
    Ui::DeviceForm form;
    std::vector<std::pair<QLineEdit *, const named::NamedValue *>> fields;
};

ReadFloor::ReadFloor(QSize size) : window_(std::make_unique<Window>())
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
    w.window.resize(size);
    w.window.show();
}

ReadFloor::~ReadFloor() = default;

std::optional<double> ReadFloor::read()
{
    QLineEdit &message = *window_->window.ui.txtMessage;
    message.clear();
    settleWindow();
    const BenchClock::time_point start = BenchClock::now();
    BenchApplication::lastFrameEnd = start;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QString output;
    bool dump = false;
    BenchClock::time_point shown;
    QEventLoop loop;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop,
                     [&] { output += QString::fromUtf8(child.readAllStandardOutput()); });
    QObject::connect(&child, &QProcess::finished, &loop, [&] {
        output += QString::fromUtf8(child.readAllStandardOutput());
        EepromImage image{};
        dump = eeprom::readDump(output, image);
        for (const auto &[edit, row] : window_->fields)
            if (const QString text = QString::number(named::valueOf(image, *row)); edit->text() != text)
                edit->setText(text);
        message.setText(QStringLiteral("Connected"));
        shown = BenchClock::now();
        loop.quit();
    });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    child.start(QStringLiteral(HALVORIX_SIM_PATH), {QStringLiteral("/PPIC16F883"), QStringLiteral("-GE0-7F")},
                QIODevice::ReadOnly);
    loop.exec();
    if (!dump)
        return std::nullopt;
    settleWindow(); // its quiet wait comes after the last frame and is not counted
    return std::chrono::duration<double>(std::max(shown, BenchApplication::lastFrameEnd) - start).count();
}
