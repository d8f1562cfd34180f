#include "ui/BenchCheckDialog.h"

#include "programmer/Simulator.h"
#include "session/ModuleSession.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

BenchCheckDialog::BenchCheckDialog(ModuleSession &session, const QString &howToChoose, QWidget *parent)
    : QDialog(parent), session_(session), howToChoose_(howToChoose), query_(session.programmerQueue())
{
    setObjectName(QStringLiteral("dlgBenchCheck"));
    setWindowTitle(tr("Check Programmer"));
    auto *layout = new QVBoxLayout(this);
    verdict_ = new QLabel(this);
    verdict_->setTextFormat(Qt::PlainText);
    verdict_->setWordWrap(true);
    verdict_->setAccessibleName(tr("Programmer check verdict"));
    layout->addWidget(verdict_);
    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("txtBenchCheck"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setAccessibleName(tr("Programmer check findings"));
    view_->setMinimumSize(640, 280);
    layout->addWidget(view_, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *again = buttons->addButton(tr("Check &Again"), QDialogButtonBox::ActionRole);
    again->setObjectName(QStringLiteral("btnCheckAgain"));
    connect(again, &QPushButton::clicked, this, &BenchCheckDialog::check);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(&query_, &programmer::VersionQuery::answered, this, &BenchCheckDialog::answered);
    // A query asked for while the session runs the programmer starts when that run is over.
    connect(&session_.runs(), &SessionRuns::runOver, this, [this] {
        if (checking_ && !query_.isRunning())
            startQuery();
    });
    check();
}

void BenchCheckDialog::check()
{
    checking_ = true;
    path_ = session_.programmerPick().path();
    verdict_->setText(tr("Checking the programmer %1 …").arg(path_));
    if (!session_.runs().isRunning())
        startQuery();
    else
        verdict_->setText(tr("The programmer is busy with a run; the check starts when it has ended."));
}

void BenchCheckDialog::startQuery()
{
    query_.start(path_, howToChoose_);
}

void BenchCheckDialog::answered(const programmer::ProgrammerCheck &answer)
{
    // The window holds the program's lock itself, so there is no other copy to look for.
    findings_ = {programmer::programmerFinding(path_, answer, howToChoose_)};
    findings_ += programmer::usbFindings(programmer::deviceRoot(), programmer::Identity::current(),
                                         programmer::isSimulator(path_));
    checking_ = false;
    verdict_->setText(programmer::benchReady(findings_) ? tr("The programmer is ready.")
                                                        : tr("The programmer is not ready: see the fixes below."));
    view_->setPlainText(programmer::findingsText(findings_));
    emit checked();
}
