#include "controller/ProgrammerStart.h"

#include "programmer/Simulator.h"
#include "session/ModuleSession.h"
#include "session/SimulatedImage.h"
#include "ui/Alerts.h"
#include "ui/BenchCheckDialog.h"
#include "ui/MainWindow.h"
#include "ui/PageLayout.h"
#include "ui/PlainText.h"
#include "ui/ProgrammerDialog.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {

// About as many characters of the programmer's path as the start page shows in a small window.
constexpr int kLongestShownPath = 60;

} // namespace

ProgrammerStart::ProgrammerStart(MainWindow &window, ModuleSession &session, Alerts &alerts,
                                 std::function<void()> startReading, QObject *parent)
    : QObject(parent), window_(window), session_(session), alerts_(alerts), startReading_(std::move(startReading)),
      query_(session.programmerQueue()), simulator_(programmer::simulatorBeside(QCoreApplication::applicationDirPath()))
{
    session_.programmerPick().chosen = programmer::chosenProgrammer();
    showProgrammer();

    // Below the programmer check, shown only when no programmer answered.
    QLabel *checkLabel = window_.ui.lblProgrammerCheck;
    simulated_ = new QPushButton(tr("Start on the simulated module"), checkLabel->parentWidget());
    simulated_->setObjectName(QStringLiteral("btnSimulated"));
    simulated_->setToolTip(tr("Try the program without hardware: read and write a simulated halvorix module"));
    simulated_->hide();
    if (auto *layout = qobject_cast<QBoxLayout *>(checkLabel->parentWidget()->layout()))
        layout->insertWidget(layout->indexOf(checkLabel) + 1, simulated_, 0, Qt::AlignHCenter);
    connect(simulated_, &QPushButton::clicked, this, &ProgrammerStart::startOnSimulator);
    auto *checkBench = new QPushButton(tr("Check Programmer…"), checkLabel->parentWidget());
    checkBench->setObjectName(QStringLiteral("btnCheckProgrammer"));
    checkBench->setToolTip(tr("What stands between this user and a working programmer, and how to fix it"));
    if (auto *layout = qobject_cast<QBoxLayout *>(checkLabel->parentWidget()->layout()))
        layout->insertWidget(layout->indexOf(simulated_) + 1, checkBench, 0, Qt::AlignHCenter);
    connect(checkBench, &QPushButton::clicked, this, &ProgrammerStart::checkBench);

    QMenu *settings = window_.settingsMenu();
    QAction *choose = settings->addAction(tr("&Programmer…"));
    choose->setObjectName(QStringLiteral("actionChooseProgrammer"));
    connect(choose, &QAction::triggered, this, &ProgrammerStart::chooseProgrammer);
    QMenu *programmerMenu = window_.ui.menuProgrammer;
    auto *checkAction = new QAction(tr("&Check Programmer…"), programmerMenu);
    checkAction->setObjectName(QStringLiteral("actionCheckProgrammer"));
    programmerMenu->insertAction(programmerMenu->actions().value(0), checkAction);
    connect(checkAction, &QAction::triggered, this, &ProgrammerStart::checkBench);

    connect(&query_, &programmer::VersionQuery::answered, this, &ProgrammerStart::show);
}

void ProgrammerStart::check()
{
    if (std::exchange(waitingForFrame_, false))
        window_.removeEventFilter(this);
    ++checks_;
    checkedPath_ = session_.programmerPick().path();
    show(programmer::checkingProgrammer(checkedPath_));
    query_.start(checkedPath_, howToChoose());
}

void ProgrammerStart::checkAfterFirstFrame()
{
    checkedPath_ = session_.programmerPick().path();
    show(programmer::checkingProgrammer(checkedPath_));
    ++checks_;
    waitingForFrame_ = true;
    window_.installEventFilter(this);
}

bool ProgrammerStart::eventFilter(QObject *watched, QEvent *event)
{
    // The window paints before its children in the same pass: the query starts after the pass.
    if (watched == &window_ && event->type() == QEvent::Paint && std::exchange(waitingForFrame_, false)) {
        window_.removeEventFilter(this);
        QTimer::singleShot(0, this, [this, check = checks_] {
            if (check == checks_) // no other check has begun since
                query_.start(checkedPath_, howToChoose());
        });
    }
    // The event is passed on, not consumed, so the window still paints normally.
    return QObject::eventFilter(watched, event);
}

QString ProgrammerStart::howToChoose() const
{
    const QString simulated = simulator_.isEmpty() ? QString() : tr(", or start on the simulated module");
    if (session_.programmerPick().choice().source == programmer::ProgrammerSource::Environment)
        return tr("change HALVORIX_PK2CMD, which names it and wins over Settings ▸ Programmer…%1").arg(simulated);
    return tr("choose where it is under Settings ▸ Programmer…%1").arg(simulated);
}

void ProgrammerStart::show(const programmer::ProgrammerCheck &check)
{
    lastCheck_ = check;
    QLabel *label = window_.ui.lblProgrammerCheck;
    label->setText(check.text);
    // A wrapped line costs every layout several passes over its text. One no wider than the
    // start page's plug-in line, which never wraps and so sets the page's width, fits on one
    // line at any window size: it looks the same unwrapped, and the first frame comes sooner.
    const QLabel *plugIn = window_.ui.lblPlugIn;
    label->setWordWrap(check.text.contains(u'\n')
                       || label->fontMetrics().horizontalAdvance(check.text)
                              > plugIn->fontMetrics().horizontalAdvance(plugIn->text()));
    const bool answered = check.result != programmer::ProgrammerCheck::Result::Checking;
    const bool onSimulator = programmer::isSimulator(checkedPath_);
    simulated_->setVisible(answered && !check.found() && !simulator_.isEmpty() && !onSimulator);
    reserveWrappedHeight(window_.ui.pageStart);
}

void ProgrammerStart::showProgrammer()
{
    const QString path = session_.programmerPick().path();
    // A long path is cut in its middle, so the label does not set the window's width; the
    // tooltip and the label's Copy Programmer Path give it whole.
    QLabel *label = window_.ui.lblProgrammer;
    const QFontMetrics metrics(label->font());
    const QString shown = metrics.elidedText(path, Qt::ElideMiddle, metrics.averageCharWidth() * kLongestShownPath);
    label->setText(tr("Programmer: %1").arg(shown));
    label->setToolTip(plainToolTip(path));
    reserveWrappedHeight(window_.ui.pageStart);
    if (programmer::isSimulator(path))
        window_.setWindowTitle(tr("Halvorix (simulated module)[*]"));
}

void ProgrammerStart::chooseProgrammer()
{
    ProgrammerDialog dialog(programmer::chosenProgrammer(), session_.programmerPick().choice(), session_.programmerQueue(),
                            alerts_, &window_);
    if (dialog.exec() == QDialog::Accepted)
        useChosen(dialog.chosenPath());
}

void ProgrammerStart::useChosen(const QString &path)
{
    if (!programmer::storeChosenProgrammer(path))
        alerts_.show(tr("Halvorix"),
                     tr("The programmer could not be kept in the settings file %1; it is used until the "
                                "program ends.")
                                 .arg(programmer::settingsFile()));
    session_.programmerPick().chosen = path;
    showProgrammer();
    check();
}

bool ProgrammerStart::startOnImage(const SimulatedImage &started)
{
    QString problem = started.fault;
    if (simulator_.isEmpty())
        problem = tr("There is no simulator beside the program.");
    else if (session_.writeInProgress())
        problem = tr("The module is being written: open the image on the simulated module once the write is over.");
    if (!problem.isEmpty()) {
        alerts_.show(tr("Halvorix"), problem);
        return false;
    }
    startOnSimulator();
    return true;
}

void ProgrammerStart::startOnSimulator()
{
    if (simulator_.isEmpty())
        return;
    session_.programmerPick().simulator = simulator_;
    showProgrammer();
    check();
    startReading_();
}

void ProgrammerStart::checkBench()
{
    if (benchCheck_) {
        benchCheck_->check();
    } else {
        benchCheck_ = new BenchCheckDialog(session_, howToChoose(), &window_);
        benchCheck_->setAttribute(Qt::WA_DeleteOnClose);
    }
    benchCheck_->show();
    benchCheck_->raise();
    benchCheck_->activateWindow();
}

BenchCheckDialog *ProgrammerStart::benchCheck() const
{
    return benchCheck_;
}
