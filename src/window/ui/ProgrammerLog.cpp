/*
 * Keeps program output as text and mirrors it into a dock pane, so a hidden pane costs no view
 * updates. startRun, append and endRun feed the current run; endRun moves it to the ended runs and
 * drops the oldest. viewStale_ means the view no longer matches the text and needs a rebuild,
 * while currentShown_ marks how much of the current run is already in it, so a shown pane gets
 * only what is new.
 */
#include "ui/ProgrammerLog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr qsizetype kHalf = ProgrammerLog::kKeptBytes / 2;
constexpr int kLiveFlushMs = 250; // a long run's output reaches a shown pane this often
} // namespace

ProgrammerLog::ProgrammerLog(QWidget *parent) : QDockWidget(tr("Programmer Output"), parent)
{
    setObjectName(QStringLiteral("dockProgrammerLog"));
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kLiveFlushMs);
    connect(&flushTimer_, &QTimer::timeout, this, &ProgrammerLog::showCurrent);
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && viewStale_)
            rebuildView();
        // Once the pane is laid out, its view shows the newest run.
        if (visible && view_)
            QTimer::singleShot(0, view_, [view = view_] {
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            });
    });
}

QPlainTextEdit *ProgrammerLog::view()
{
    makeView();
    return view_;
}

void ProgrammerLog::showEvent(QShowEvent *event)
{
    makeView();
    QDockWidget::showEvent(event);
}

void ProgrammerLog::makeView()
{
    if (view_)
        return;
    view_ = new QPlainTextEdit;
    view_->setObjectName(QStringLiteral("txtProgrammerLog"));
    view_->setAccessibleName(tr("Programmer output log"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto *copy = new QPushButton(tr("Copy All"));
    copy->setObjectName(QStringLiteral("btnCopyLog"));
    auto *clearButton = new QPushButton(tr("Clear"));
    clearButton->setObjectName(QStringLiteral("btnClearLog"));
    // Copies the kept text, not the view, which lacks the end of a cut run until that run ends.
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text()); });
    connect(clearButton, &QPushButton::clicked, this, &ProgrammerLog::clear);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(clearButton);
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->addWidget(view_);
    layout->addLayout(buttons);
    setWidget(body);
    // The runs kept so far go in when the pane is next shown.
    viewStale_ = !runs_.isEmpty() || !current_.isEmpty() || currentCut();
}

// Text appended since the last endRun, diagnostic lines included, first becomes a run of its own.
void ProgrammerLog::startRun(const QString &commandLine)
{
    if (!current_.isEmpty() || currentCut())
        endRun(QString()); // a run whose end was never reported
    append(QStringLiteral("$ %1\n").arg(commandLine));
}

void ProgrammerLog::append(const QString &text)
{
    // The beginning of a run is kept whole; past kHalf, a rolling end of kHalf to kKeptBytes.
    const qsizetype room = currentTail_.isEmpty() ? std::max<qsizetype>(kHalf - current_.size(), 0) : 0;
    if (text.size() <= room) {
        current_ += text;
    } else {
        // With 102,000 characters in current_, a text of 1,000 adds 400 here and starts the tail
        // with 600.
        current_ += text.first(room);
        currentTail_ += text.sliced(room);
        if (currentTail_.size() > ProgrammerLog::kKeptBytes) {
            // Trimming to half spares a removal on each later append: 204,801 characters lose
            // 102,401 and leave 102,400.
            const qsizetype cut = currentTail_.size() - kHalf;
            currentTail_.remove(0, cut);
            cutChars_ += cut;
        }
    }
    // A timer already running is left alone, so steady output cannot keep putting off the flush.
    if (!isVisible())
        viewStale_ = true;
    else if (!flushTimer_.isActive())
        flushTimer_.start();
}

void ProgrammerLog::endRun(const QString &statusLine)
{
    flushTimer_.stop();
    // Read before the status line goes in: if only that line overflows the run, what the view
    // shows is still the run's beginning, and the rest can be added after it.
    const bool cut = currentCut();
    append(statusLine);
    QString run = currentRun();
    if (!run.isEmpty() && !run.endsWith(u'\n'))
        run += u'\n'; // each run ends a line of the view
    const QString unshown = cut ? QString() : run.sliced(std::min(currentShown_, run.size()));
    runs_.append(run);
    // Must be empty before any rebuild, which joins current_ to the ended runs and would show this
    // run twice.
    current_.clear();
    currentTail_.clear();
    cutChars_ = 0;
    currentShown_ = 0;
    if (!isVisible() || !view_ || viewStale_ || cut) {
        viewStale_ = true;
        // With viewStale_ set, this trims only the list and leaves the view to the rebuild.
        dropOldRuns();
        if (isVisible())
            rebuildView();
        return;
    }
    // One batch for the run's text, then the oldest runs out of the view's beginning.
    QTextCursor end(view_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(unshown);
    dropOldRuns();
    view_->moveCursor(QTextCursor::End);
}

void ProgrammerLog::dropOldRuns()
{
    qsizetype total = 0;
    for (const QString &run : runs_)
        total += run.size();
    qsizetype droppedLines = 0; // each run ends with a line break: whole lines of the view
    // The newest run stays even when it alone exceeds the limit, as two full halves and the line
    // between them do.
    while (total > kKeptBytes && runs_.size() > 1) {
        total -= runs_.first().size();
        droppedLines += runs_.first().count(u'\n');
        runs_.removeFirst();
    }
    if (droppedLines == 0 || viewStale_ || !view_)
        return;
    QTextCursor start(view_->document());
    start.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, int(droppedLines));
    start.removeSelectedText();
}

void ProgrammerLog::showCurrent()
{
    if (!isVisible() || !view_) {
        viewStale_ = true;
        return;
    }
    if (viewStale_) {
        rebuildView();
        return;
    }
    if (currentShown_ >= current_.size())
        return; // a run too long to keep whole shows its end when it ends
    QTextCursor end(view_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(current_.sliced(currentShown_));
    currentShown_ = current_.size();
    view_->moveCursor(QTextCursor::End);
}

void ProgrammerLog::rebuildView()
{
    makeView();
    QString shown = runs_.join(QString());
    // Only the beginning of a cut run goes in, so currentShown_ counts the same characters here as
    // in showCurrent.
    shown += current_;
    view_->setPlainText(shown);
    currentShown_ = current_.size();
    viewStale_ = false;
    view_->moveCursor(QTextCursor::End);
}

QString ProgrammerLog::currentRun() const
{
    if (!currentCut())
        return current_;
    // The tail can hold more than is shown, and the surplus counts as left out: with cutChars_
    // 102,401 and a tail of 150,000, the line reports 150,001.
    const QString tail = currentTail_.right(kHalf);
    return current_ + tr("\n[… %1 characters of output left out …]\n").arg(cutChars_ + currentTail_.size() - tail.size())
           + tail;
}

QString ProgrammerLog::text() const
{
    return runs_.join(QString()) + currentRun();
}

// Clearing during a run drops its command line too; later output starts again from empty text.
void ProgrammerLog::clear()
{
    flushTimer_.stop();
    runs_.clear();
    current_.clear();
    currentTail_.clear();
    cutChars_ = 0;
    currentShown_ = 0;
    viewStale_ = false;
    if (view_)
        view_->clear();
}
