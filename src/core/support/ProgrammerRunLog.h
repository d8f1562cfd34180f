#pragma once
// The programmer's last runs kept on disk, one file a run in <data>/Halvorix/programmer-runs/:
// the command line, what the programmer printed, its exit status and how long it ran. The window
// shows the same runs in its programmer log; a support bundle takes the files, so the tool's runs
// are there too.
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

class ModuleSession;
struct RunEnd;

namespace runlog {

inline constexpr int kKeptRuns = 20;
inline constexpr qsizetype kKeptOutputChars = 64 * 1024; // of each run's output

// The folder of the run files under the data folder.
QString folder(const QString &dataFolder);
// The run files, oldest first.
QStringList runFiles(const QString &dataFolder);
// "exit status 0", "stopped: no answer within the time limit", ...
QString endWords(const RunEnd &end);
// The run's text: "$ command line", the output, "[exit status 0, 0.1 s]".
QString runText(const QStringList &command, const QString &output, const RunEnd &end, double seconds);

} // namespace runlog

// Watches a session and keeps each of its runs as a file; the oldest beyond kKeptRuns go.
// A run's file is written after the run's result has been shown (the window's repaint is asked
// for first), and at the latest when the log goes with its session.
class ProgrammerRunLog : public QObject
{
    Q_OBJECT
public:
    explicit ProgrammerRunLog(ModuleSession &session);
    ~ProgrammerRunLog() override;

protected:
    bool event(QEvent *event) override;

private:
    struct RunFile {
        QString dataFolder;
        QDateTime ended;
        int number;
        QString text;
    };
    void ended(const RunEnd &end);
    void writeWaiting();

    ModuleSession &session_;
    QStringList command_;
    QString output_;
    QElapsedTimer since_;
    int written_ = 0;
    QList<RunFile> waiting_; // ended runs whose files are not written yet
};
