#pragma once
// The Programmer Output pane: every run's command line, its output, exit status and duration,
// and the diagnostic log at the level set. Copyable, and cleared on request.
#include <QDockWidget>

class QPlainTextEdit;

class ProgrammerLog : public QDockWidget
{
    Q_OBJECT
public:
    explicit ProgrammerLog(QWidget *parent = nullptr);

    void append(const QString &text);
    QString text() const;
    void clear();
    QPlainTextEdit *view() const { return view_; }

private:
    QPlainTextEdit *view_;
};
