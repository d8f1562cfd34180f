#include "controller/WriteGuard.h"

#include "base/TerminationSignals.h"
#include "controller/PageContext.h"
#include "session/ModuleSession.h"
#include "ui/Alerts.h"

#include <cstdio>

WriteGuard::WriteGuard(PageContext &context, std::function<bool()> quit, std::function<void()> quitNow, QObject *parent)
    : QObject(parent), context_(context), quit_(std::move(quit)), quitNow_(std::move(quitNow))
{
    connect(&context_.session.runs(), &SessionRuns::writeContinues, this, [this] {
        emit noteGiven(quitWaiting_ ? waitingNote_ : tr("The write is not stopped part-way: it finishes and is read back first."));
    });
}

void WriteGuard::waitToQuit(const QString &note)
{
    quitWaiting_ = true;
    waitingNote_ = note;
    emit noteGiven(note);
}

bool WriteGuard::mayQuitNow()
{
    ModuleSession &session = context_.session;
    if (!session.writeInProgress())
        return true;
    if (quitWaiting_)
        return false; // asked already: the quit comes after the write
    AlertRequest question;
    question.title = tr("Halvorix - Writing the module");
    question.message = tr("The module is being written. Close Halvorix once the write has been read back?");
    question.informativeText = tr("A write is never stopped part-way, so the module is not left half written. "
                                  "A programmer that does not answer is stopped at the write's time limit.");
    question.defaultButton = tr("Close When Written");
    question.alternateButton = tr("Keep Open");
    if (context_.alerts.run(question) != 1)
        return false;
    waitToQuit(tr("Halvorix closes once the write has been read back."));
    session.afterWrite([this] {
        quitWaiting_ = false;
        quit_(); // the rest of the quit path: edits the module did not take are asked about
    });
    return false;
}

void WriteGuard::quitOnSignals(TerminationSignals &terminations)
{
    connect(&terminations, &TerminationSignals::received, this, &WriteGuard::quitOnSignal);
}

void WriteGuard::quitOnSignal(int signal)
{
    const char *name = TerminationSignals::name(signal);
    if (context_.session.writeInProgress()) {
        std::fprintf(stderr, "halvorix: %s received: the write in progress is finished and read back first\n", name);
        // Closing the window meanwhile asks nothing more: the quit is coming.
        waitToQuit(tr("%1 received: Halvorix quits once the write has been read back.").arg(QLatin1StringView(name)));
    }
    context_.session.afterWrite([this] {
        quitWaiting_ = false;
        quitNow_();
    });
}
