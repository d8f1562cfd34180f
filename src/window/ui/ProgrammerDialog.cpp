#include "ui/ProgrammerDialog.h"

#include "programmer/ProgrammerCommands.h"
#include "ui/Alerts.h"
#include "ui/PlainText.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

ProgrammerDialog::ProgrammerDialog(const QString &chosen, const programmer::ProgrammerChoice &inUse,
                                   ProgrammerQueue &queue, Alerts &alerts, QWidget *parent)
    : QDialog(parent), alerts_(alerts), query_(queue)
{
    setWindowTitle(tr("Programmer"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("The programmer executable (pk2cmd) the window runs to read and write the module. "
                                "Empty: the installed one, %1.")
                                 .arg(QLatin1StringView(programmer::kInstalledProgrammer)),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *row = new QHBoxLayout;
    path_ = new QLineEdit(chosen, this);
    path_->setPlaceholderText(QLatin1StringView(programmer::kInstalledProgrammer));
    path_->setAccessibleName(tr("Programmer path"));
    auto *browse = new QPushButton(tr("&Browse…"), this);
    auto *checkButton = new QPushButton(tr("&Check"), this);
    row->addWidget(path_, 1);
    row->addWidget(browse);
    row->addWidget(checkButton);
    auto *form = new QFormLayout;
    // A label with its buddy: "&Path:" would show its ampersand beside a layout.
    auto *pathLabel = new QLabel(tr("&Path:"), this);
    pathLabel->setBuddy(path_);
    form->addRow(pathLabel, row);
    layout->addLayout(form);

    check_ = plainLabel(new QLabel(this));
    check_->setWordWrap(true);
    check_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    check_->setAccessibleName(tr("Programmer check"));
    layout->addWidget(check_);

    if (inUse.source == programmer::ProgrammerSource::Environment || inUse.source == programmer::ProgrammerSource::Simulator) {
        auto *overridden = plainLabel(new QLabel(inUse.source == programmer::ProgrammerSource::Environment
                                          ? tr("HALVORIX_PK2CMD names %1: it runs in place of this setting as long as "
                                               "it is set.")
                                                .arg(inUse.path)
                                          : tr("The window runs on the simulated module until it is started again."),
                                      this));
        overridden->setWordWrap(true);
        layout->addWidget(overridden);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &ProgrammerDialog::browse);
    connect(checkButton, &QPushButton::clicked, this, &ProgrammerDialog::check);
    connect(path_, &QLineEdit::editingFinished, this, &ProgrammerDialog::check);
    connect(&query_, &programmer::VersionQuery::answered, this, [this](const programmer::ProgrammerCheck &answer) {
        check_->setText(answer.text);
        fitText();
    });
    // Wide enough for a line of the intro, so its words wrap into a few lines, not many.
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    check();
}

void ProgrammerDialog::fitText()
{
    // A window's layout does not keep it as high as its wrapped labels need at its width.
    layout()->activate();
    setMinimumHeight(layout()->totalHeightForWidth(width()));
}

void ProgrammerDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (event->oldSize().width() != width())
        fitText();
}

// Empty means the installed programmer; the default path is not filled in here, so the caller can
// tell the two apart.
QString ProgrammerDialog::chosenPath() const
{
    return path_->text().trimmed();
}

void ProgrammerDialog::check()
{
    const QString path = chosenPath().isEmpty() ? QString::fromLatin1(programmer::kInstalledProgrammer) : chosenPath();
    check_->setText(programmer::checkingProgrammer(path).text);
    fitText();
    query_.start(path, tr("choose another path"));
}

void ProgrammerDialog::browse()
{
    // Starts in the folder of the current path: "/opt/tools/pk2cmd" opens "/opt/tools". An empty
    // pick leaves the field and the last check as they were.
    const QString start = chosenPath().isEmpty() ? QStringLiteral("/usr/bin") : QFileInfo(chosenPath()).absolutePath();
    const QString picked = alerts_.chooseFileToOpen(FileRequest::toOpen(tr("Choose the programmer"), start, {}, this));
    if (picked.isEmpty())
        return;
    path_->setText(picked);
    // Setting the text from code does not emit editingFinished, so the check has to be started
    // here.
    check();
}
