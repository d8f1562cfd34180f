#pragma once
// The status bar's busy indicator: the step of the programmer run or wait in progress, the
// seconds it has taken so far, an indeterminate progress bar, a Stop button and a note beside
// it (why Stop did not stop a write, for one).
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget *parent = nullptr);

    // Sets the step; elapsedSeconds is how long the step has taken. The indicator is shown when
    // visible is set; otherwise it keeps its state (a run too short to see is never drawn).
    void showStep(const QString &step, int elapsedSeconds, bool visible = true);
    // Hides it: nothing is in progress. The note goes with it.
    void showIdle();
    // Shows the note beside Stop (and the indicator with it) until the indicator is hidden.
    void showNote(const QString &note);
    QString step() const;
    // Keeps the step and the seconds at the width of the widest of these steps, so the bar and
    // Stop stay in place as the step changes; measured when the indicator is first shown.
    void reserveFor(const QStringList &steps);

    QLabel *stepLabel() const { return step_; }
    QLabel *elapsedLabel() const { return elapsed_; }
    QPushButton *stopButton() const { return stop_; }
    QLabel *noteLabel() const { return note_; }

signals:
    void stopRequested();
    // The step text changed (also to empty when the indicator is hidden).
    void stepChanged(const QString &step);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyReserved();

    QStringList reserved_; // the steps to measure once shown
    QLabel *step_;
    QLabel *elapsed_;
    QProgressBar *bar_;
    QPushButton *stop_;
    QLabel *note_;
};
