#pragma once
// The Programmer Output pane: every run's command line, its output, exit status and duration,
// and the diagnostic log at the level set. Copyable, and cleared on request.
//
// A run's text is gathered here and goes into the view in one batch when the run ends (and,
// while the pane is shown, every few tenths of a second during a long run); a hidden pane's
// view is not touched at all and is filled once when it is shown. Only the newest runs are
// kept, about kKeptBytes of text; a run longer than that keeps its beginning and its end. The
// view itself is made when the pane is first shown.
#include <QDockWidget>
#include <QList>
#include <QString>
#include <QTimer>

class QPlainTextEdit;

class ProgrammerLog : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr qsizetype kKeptBytes = 200 * 1024; // in characters of text

    explicit ProgrammerLog(QWidget *parent = nullptr);

    void startRun(const QString &commandLine); // begins a run's text with "$ command line"
    void append(const QString &text);          // the current run's output, or a diagnostic line
    void endRun(const QString &statusLine);    // ends the run's text and shows it

    QString text() const; // every kept run, the current one included
    void clear();
    QPlainTextEdit *view(); // made now if the pane has not been shown yet

protected:
    void showEvent(QShowEvent *event) override;

private:
    void makeView(); // the view and its buttons, when the pane is first shown
    void showCurrent();  // the current run's new text into the view, when it is shown
    void dropOldRuns();  // keeps the newest runs within kKeptBytes
    void rebuildView();  // the whole view from the kept text
    QString currentRun() const;
    bool currentCut() const { return cutChars_ > 0 || !currentTail_.isEmpty(); }

    QPlainTextEdit *view_ = nullptr;
    QList<QString> runs_;       // ended runs, oldest first
    QString current_;           // the current run's text (its beginning when it is cut)
    QString currentTail_;       // the end of a run too long to keep whole
    qsizetype cutChars_ = 0;    // the characters left out between the two
    qsizetype currentShown_ = 0; // characters of current_ already in the view
    bool viewStale_ = false;    // the view must be rebuilt before it is shown
    QTimer flushTimer_;
};
