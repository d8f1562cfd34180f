#include "FloorWindow.h"

#include "controller/PageContext.h"
#include "settings/NamedValues.h"
#include "ui/FormPage.h"
#include "ui/PageLayout.h"
#include "ui/ValueLabels.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

FloorWindow::FloorWindow(QSize size)
{
    FormPage &page = *window.ui.tabDevice;
    page.setForm([this](QWidget *content) {
        form.setupUi(content);
        applyValueLabels(form, content);
        scrollDevicePage(form);
    });
    page.build();
    window.ui.tabMain->setCurrentIndex(PageContext::kDevicePage);
    for (const named::NamedValue &row : named::kNamedValues)
        if (auto *edit = row.control && row.field ? page.content()->findChild<QLineEdit *>(QLatin1StringView(row.control)) : nullptr)
            fields.emplace_back(edit, &row);
    window.resize(size);
    window.show();
}

void FloorWindow::fill(const EepromImage &image)
{
    for (const auto &[edit, row] : fields)
        if (const QString text = QString::number(named::valueOf(image, *row)); edit->text() != text)
            edit->setText(text);
}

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
