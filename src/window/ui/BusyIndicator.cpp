#include "ui/BusyIndicator.h"

#include "ui/PlainText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <utility>

BusyIndicator::BusyIndicator(QWidget *parent)
    : QWidget(parent), step_(plainLabel(new QLabel(this))), elapsed_(new QLabel(this)), bar_(new QProgressBar(this)),
      stop_(new QPushButton(tr("Stop"), this)), note_(plainLabel(new QLabel(this)))
{
    setObjectName(QStringLiteral("busyIndicator"));
    step_->setObjectName(QStringLiteral("lblBusyStep"));
    step_->setAccessibleName(tr("Programmer step"));
    elapsed_->setObjectName(QStringLiteral("lblBusyElapsed"));
    elapsed_->setAccessibleName(tr("Seconds elapsed"));
    bar_->setObjectName(QStringLiteral("barBusy"));
    bar_->setAccessibleName(tr("Programmer busy"));
    bar_->setRange(0, 0); // indeterminate: the programmer does not say how far it is
    bar_->setTextVisible(false);
    bar_->setMaximumWidth(120);
    stop_->setObjectName(QStringLiteral("btnStop"));
    stop_->setAccessibleName(tr("Stop the programmer"));
    stop_->setToolTip(tr("Stop the run in progress, or the wait for the read-back"));
    note_->setObjectName(QStringLiteral("lblBusyNote"));
    note_->setAccessibleName(tr("Programmer note"));
    note_->setWordWrap(true); // a narrow window wraps the note rather than widening to it
    note_->hide();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(step_);
    layout->addWidget(elapsed_);
    layout->addWidget(bar_);
    layout->addWidget(stop_);
    layout->addWidget(note_, 1);
    layout->addStretch(1); // the room beside it stays empty but for a note, the button keeps its own size
    connect(stop_, &QPushButton::clicked, this, &BusyIndicator::stopRequested);
    hide();
}

void BusyIndicator::showStep(const QString &step, int elapsedSeconds, bool visible)
{
    const QString seconds = tr("%1 s").arg(elapsedSeconds);
    if (elapsed_->text() != seconds)
        elapsed_->setText(seconds);
    if (step_->text() != step) {
        step_->setText(step);
        emit stepChanged(step);
    }
    if (visible)
        show();
}

void BusyIndicator::showIdle()
{
    hide();
    note_->clear();
    note_->hide();
    if (!step_->text().isEmpty()) {
        step_->clear();
        emit stepChanged(QString());
    }
}

void BusyIndicator::showNote(const QString &note)
{
    note_->setText(note);
    note_->setToolTip(plainToolTip(note));
    note_->setHidden(note.isEmpty());
    if (!note.isEmpty())
        show(); // a note is seen even while the step is too young to be shown
}

void BusyIndicator::reserveFor(const QStringList &steps)
{
    // Measuring text shapes it: a hidden indicator (the start's) measures when first shown.
    reserved_ = steps;
    if (isVisible())
        applyReserved();
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    applyReserved();
    QWidget::showEvent(event);
}

void BusyIndicator::applyReserved()
{
    if (reserved_.isEmpty())
        return;
    const QStringList steps = std::exchange(reserved_, {});
    const QFontMetrics metrics = step_->fontMetrics();
    int widest = 0;
    for (const QString &step : steps)
        widest = std::max(widest, metrics.horizontalAdvance(step));
    step_->setFixedWidth(widest + metrics.averageCharWidth());
    elapsed_->setFixedWidth(metrics.horizontalAdvance(tr("%1 s").arg(9999)));
    elapsed_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar_->setFixedWidth(120);
}

QString BusyIndicator::step() const
{
    return step_->text();
}
